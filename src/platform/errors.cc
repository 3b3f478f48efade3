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
    : EFileStreamError(FileMessage("create", path, error_code)) {}

Exception AllocationError() { return Exception(kCantAllocateDIBHandle); }

}  // namespace platform
