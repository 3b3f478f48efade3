#include "ui/qt/open_picture_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace ui {

TOpenPictureDialog::TOpenPictureDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

QStringList TOpenPictureDialog::NameFilters(const QString& filter) {
  // Pairs of description and pattern; Qt takes the patterns from the
  // description's parentheses, which here already hold them.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& name = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << (name.contains(QLatin1Char('(')) ? name : QStringLiteral("%1 (%2)").arg(name, patterns));
  }
  return filters;
}

std::optional<std::u16string> TOpenPictureDialog::ShowOpenDialog(std::u16string_view title,
                                                                 std::u16string_view proposed) {
  // The system's own dialog where the platform has one, Qt's otherwise.
  QFileDialog dialog(owner_, QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
  // A system dialog's look, not the main window's small design font.
  dialog.setFont(QApplication::font());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name is taken as it is, whether or not the file or its folder
  // exists: the run reports a missing file when it reaches the slot.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(filter_));
  if (!proposed.empty()) dialog.selectFile(QString::fromUtf16(proposed.data(), static_cast<qsizetype>(proposed.size())));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath()).toStdU16String();
}

}  // namespace ui
