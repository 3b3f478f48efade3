// What the program asks of the operating system besides files: its own path,
// the system's text for an error code and the text code page. The calls live
// in system_posix.cc (and its Windows twin), nowhere else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace platform {

class ConsoleBuffer;

// The system's text for an error code (errno here, GetLastError on Windows),
// with trailing spaces, control characters and full stops removed, so that it
// can stand inside a sentence of ours.
std::string SystemErrorText(int error_code);

// Removes trailing characters up to and including the space, and full stops,
// from the end of a system message.
std::string TrimSystemText(std::string text);

// Full path of the running program's own file, whatever the working folder.
// Raises an Exception that names what is missing when the system cannot say
// (no /proc, a program file deleted since the start): the export folder
// beside the program must never turn into one at the file system's root.
std::filesystem::path ExeName();

// The system's ANSI code page, or 0 on a system that has none.
unsigned AnsiCodePage();

// The program's command-line arguments in UTF-8, its own name first. Linux
// hands them over as they are; on Windows argv holds them in the ANSI code
// page, which has no room for many letters of a path ("Běh" would become
// "Beh"), so they are taken from the UTF-16 command line instead.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// While it lives, standard output and standard error show the program's
// UTF-8 text right on a Windows console, whatever the console's code page:
// std::cout and std::cerr, where they lead to a console, write through
// WriteConsoleText (console_output.h), as UTF-16. To a file or a pipe, and
// on Linux, they keep writing the bytes as they are.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  // Used by the Windows half only: the streams' own buffers while ours
  // stand in for them.
  std::unique_ptr<ConsoleBuffer> output_;
  std::unique_ptr<ConsoleBuffer> error_;
  [[maybe_unused]] std::streambuf* saved_output_ = nullptr;
  [[maybe_unused]] std::streambuf* saved_error_ = nullptr;
};

// What tells one file from another whatever path leads to it (a link, "..",
// another letter case on Windows): device and inode on Linux, the volume's
// serial number and the file ID on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder at the path, links followed; nothing
// when there is none (missing, a dangling link, no access).
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// The size of the regular file at the path, links followed; nothing for
// anything else (missing, a folder, a pipe, no access).
std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path);

// An entry of a folder: its name (UTF-8 on Windows, the bytes on Linux) and
// what it is, a link counting as neither a folder nor a regular file.
struct FolderEntry {
  std::string name;
  bool folder = false;
  bool regular_file = false;
};
// The entries of the folder, "." and ".." left out; empty when it cannot be
// read. Through the system's own calls, so that a folder deeper than the
// C runtime's path limit on Windows is listed too.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder);

// Whether anything stands at the path, a link not followed.
bool EntryExists(const std::filesystem::path& path);

// Removes an empty folder; false when it cannot (not empty, missing).
bool RemoveEmptyFolder(const std::filesystem::path& path);

// Removes the file (a link itself, never what it points to); the system's
// text for the reason when it cannot, empty when it did.
std::string RemoveFile(const std::filesystem::path& path);

#ifndef _WIN32
// Gives the file (a link itself, never what it points to) at `existing` a
// second name, `aside`, in the same file system; 0, else the system's error
// code (a file system without hard links, a name that is taken). Not on
// Windows, where the converter's swap has no use for it: under Wine a new
// name costs more than the removal it spreads out saves.
int LinkAside(const std::filesystem::path& existing, const std::filesystem::path& aside);
#endif

// Renames `from` to `to`, replacing a file (or a link, never what it points
// to) at `to` in one step; 0, else the system's error code.
int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// This process's id, and whether a process of the given id runs (or may:
// one we are not allowed to ask about counts as running).
unsigned long CurrentProcessId();
bool ProcessRunning(unsigned long process_id);

// Separator of the paths the program forms itself ("\" on Windows).
#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr char kPathDelimiter = '/';
#endif

}  // namespace platform
