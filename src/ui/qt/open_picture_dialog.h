// OpenPictureDialog shown with Qt: the open-file dialog the thirteen slot
// pickers share. Its title and remembered path are the form's; this only
// shows the dialog.
#pragma once

#include <QStringList>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/form/form_description.h"

class QWidget;

namespace ui {

// Qt's name filters for the form's file types: "Name (patterns)", or the
// name alone where it already holds its patterns in parentheses.
QStringList NameFilters(std::span<const form::FileType> file_types);

// Modal over the owner, with the title, the form's dialog filter and the
// proposed file name. A typed name need not exist, nor its folder. The
// chosen path is absolute, with the system's separators; nothing when the
// user cancelled.
std::optional<std::u16string> ShowOpenPictureDialog(QWidget* owner, std::u16string_view title,
                                                    std::u16string_view proposed);

}  // namespace ui
