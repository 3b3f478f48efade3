#include "ui/qt/open_picture_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace ui {
namespace {

QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QStringList NameFilters(std::span<const form::FileType> file_types) {
  // Qt takes the patterns from the parentheses of a filter's name.
  QStringList filters;
  for (const form::FileType& type : file_types) {
    const QString name = FromUtf16(type.name);
    const QString patterns = FromUtf16(type.patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << (name.contains(QLatin1Char('(')) ? name : QStringLiteral("%1 (%2)").arg(name, patterns));
  }
  return filters;
}

std::optional<std::u16string> ShowOpenPictureDialog(QWidget* owner, std::u16string_view title,
                                                    std::u16string_view proposed) {
  // The system's own dialog where the platform has one, Qt's otherwise.
  QFileDialog dialog(owner, FromUtf16(title));
  // A system dialog's look, not the main window's small design font.
  dialog.setFont(QApplication::font());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name is taken as it is, whether or not the file or its folder
  // exists: the run reports a missing file when it reaches the slot.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(form::Settings().dialog_filter));
  if (!proposed.empty()) dialog.selectFile(FromUtf16(proposed));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath()).toStdU16String();
}

}  // namespace ui
