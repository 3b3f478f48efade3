// OpenPictureDialog: the one open-file dialog the thirteen slot pickers
// share. It keeps its title and the last confirmed path between uses.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

class TOpenPictureDialog : public QObject {
  Q_OBJECT

 public:
  explicit TOpenPictureDialog(QWidget* owner);

  QString Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  // "Name (*.ext)|*.ext" pairs, as the window's design states them.
  QString Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }

  // The last confirmed path, proposed as the file name every time the dialog
  // opens; empty until the first confirmed choice.
  QString FileName() const { return file_name_; }

  // Shows the dialog modally. True when the user confirmed a file, which is
  // then in FileName(); false when the dialog was cancelled, and nothing
  // changes. A typed name need not exist, nor its folder.
  bool Execute();

  // The Qt name filters the design's filter stands for.
  static QStringList NameFilters(const QString& filter);

 private:
  QWidget* owner_;
  QString title_;
  QString filter_;
  QString file_name_;
};

}  // namespace ui
