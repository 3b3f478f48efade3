// Points where the tests step into the system calls of the POSIX half, to
// reach the paths that a healthy machine never takes: a program whose own
// file cannot be found, and another process that opens a file at the very
// moment we check that nobody has it open. The program itself uses them
// only as ExeName and ExclusiveFile::Create do. The steps of a file's
// replacement are a seam of both halves: the crash tests end the program
// right after each of them.
#pragma once

#include <filesystem>

namespace platform {

// The moments at which a file on disk changes: a temporary file made, one
// written whole (not yet renamed), a rename done, a file removed, a folder
// made (the export folder where it was missing, a staging folder).
enum class FileStep { TemporaryCreated, TemporaryWritten, Renamed, Linked, Removed, FolderMade };

// Called after each step with the path concerned; null (the default) for none.
void SetFileStepHookForTesting(void (*hook)(FileStep step, const std::filesystem::path& path));
// Calls the hook, if any.
void FileStepDone(FileStep step, const std::filesystem::path& path);

#ifndef _WIN32
// The program's own file as the link `link` names it; ExeName reads
// /proc/self/exe. Raises an Exception naming what is missing when the link
// cannot be read (no /proc) or names a file deleted since the start.
std::filesystem::path ExeNameFromLink(const std::filesystem::path& link);

// Called by ExclusiveFile::Create with the file's path while it holds the
// write lease on it, before it takes the lock; null (the default) for none.
void SetWhileLeaseHeldForTesting(void (*hook)(const std::filesystem::path& path));
#endif

}  // namespace platform
