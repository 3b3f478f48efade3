/*
 * Builds the texts of the file errors from the path and the system's wording of an error code, and
 * makes the allocation error that raster code throws.
 */
#include "platform/errors.h"

#include "platform/paths.h"
#include "platform/system.h"

namespace platform {
namespace {

std::string FileMessage(const char* verb, const std::filesystem::path& path, int error_code) {
  return std::string("Cannot ") + verb + " file \"" + DisplayPath(path) + "\". " +
         SystemErrorText(error_code);
}

}  // namespace

EFOpenError::EFOpenError(const std::filesystem::path& path, int error_code)
    : EFileStreamError(FileMessage("open", path, error_code)) {}

EFCreateError::EFCreateError(const std::filesystem::path& path, int error_code)
    : EFileStreamError(FileMessage("create", path, error_code)), reason_(SystemErrorText(error_code)) {}

// Delegating to the default constructor first sets the fixed text, which Message() then supplies
// for detail_. Message() itself stays without the path, and code 0 leaves out the bracketed
// reason.
EWriteError::EWriteError(const std::filesystem::path& path, int error_code) : EWriteError() {
  detail_.assign(1, '"').append(DisplayPath(path)).append("\": ").append(Message());
  if (error_code != 0) detail_.append(" (").append(SystemErrorText(error_code)).append(")");
}

Exception AllocationError() { return Exception(kCantAllocateDIBHandle); }

}  // namespace platform
