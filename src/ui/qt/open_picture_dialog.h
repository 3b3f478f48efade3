// OpenPictureDialog: the one open-file dialog the thirteen slot pickers
// share, shown with Qt. Title and remembered path are the form's; this only
// shows the dialog.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "ui/form/form_behaviour.h"

class QWidget;

namespace ui {

class TOpenPictureDialog : public QObject, public form::RememberingPictureDialog {
  Q_OBJECT

 public:
  explicit TOpenPictureDialog(QWidget* owner);

  // "Name (*.ext)|*.ext" pairs, as the window's design states them.
  QString Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }

  // The Qt name filters the design's filter stands for.
  static QStringList NameFilters(const QString& filter);

 protected:
  // Modal over the owner. A typed name need not exist, nor its folder. The
  // chosen path is absolute, with the system's separators.
  std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override;

 private:
  QWidget* owner_;
  QString filter_;
};

}  // namespace ui
