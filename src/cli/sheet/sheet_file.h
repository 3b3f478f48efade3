// The contact sheet's file: what may stand at the --sheet path, and its
// writing. The sheet is the one file outside the export set the converter
// writes, so the path is checked before the run writes anything, and the
// page goes to a temporary file in the same folder that is then renamed into
// place: a failure leaves an old sheet whole, and a link at the path is
// replaced rather than written through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// The mark in the page's head by which a sheet this program wrote is told
// from any other page.
inline constexpr const char* kSheetGenerator = "tessevar-convert contact sheet";
// The whole tag as the page carries it.
std::string SheetGeneratorTag();

// Whether the bytes are a page whose head carries the generator tag.
bool IsContactSheet(const std::vector<std::uint8_t>& page);

// Why the sheet may not be written at `sheet`, or empty when it may: the
// folder is missing (unless it is the export folder, which the run creates), the path is a folder, one of the inputs, liste.txt or a
// frame file of the export folder, or an existing file that is not a sheet
// of ours (a dangling link included).
std::string SheetRefusal(const std::filesystem::path& sheet,
                         const std::filesystem::path& export_folder,
                         const std::vector<std::filesystem::path>& inputs);
// The same for another file written beside the sheet (a watch's news file,
// sheet_follow.h): `what` names it ("the contact sheet's news file"),
// `kind` is what it replaces ("a news file"), `ours` tells one of ours.
std::string SheetRefusal(const std::filesystem::path& file,
                         const std::filesystem::path& export_folder,
                         const std::vector<std::filesystem::path>& inputs, const std::string& what,
                         const std::string& kind, bool (*ours)(const std::vector<std::uint8_t>&));

// Writes the text to a temporary file beside `sheet` and renames it over
// the path, after removing the temporary files that killed runs left in
// that folder. Raises platform errors like any file the program writes
// (EWriteError naming the file and the system's reason); the temporary file
// is removed then.
void WriteSheetFile(const std::filesystem::path& sheet, const std::string& text);

}  // namespace cli
