// The operating system's error codes the tests meet, in the system's own
// numbering (errno on Linux, GetLastError on Windows), so that one test can
// say "a missing folder" on both.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace testing_support {

#ifdef _WIN32
inline constexpr int kFileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr int kPathNotFound = ERROR_PATH_NOT_FOUND;
inline constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr int kIsAFolder = ERROR_ACCESS_DENIED;
inline constexpr int kNotAFile = ERROR_ACCESS_DENIED;
inline constexpr int kSharingViolation = ERROR_SHARING_VIOLATION;
inline constexpr int kAlreadyExists = ERROR_ALREADY_EXISTS;
// A path through a file as if it were a folder ("Export\liste.txt" with a
// file named Export).
inline constexpr int kNotAFolder = ERROR_PATH_NOT_FOUND;
#else
inline constexpr int kFileNotFound = ENOENT;
inline constexpr int kPathNotFound = ENOENT;
inline constexpr int kAccessDenied = EACCES;
inline constexpr int kIsAFolder = EISDIR;
inline constexpr int kNotAFile = EPERM;
// What the write lease and flock(LOCK_NB) report for a file somebody else has
// open (EAGAIN, which is EWOULDBLOCK on Linux).
inline constexpr int kSharingViolation = EAGAIN;
inline constexpr int kNotAFolder = ENOTDIR;
inline constexpr int kAlreadyExists = EEXIST;
#endif

// Wine has message texts of its own ("Path not found." where Windows says
// "The system cannot find the path specified."); tests of the exact wording
// need to know which of the two they run on.
bool RunningUnderWine();

}  // namespace testing_support
