// The error classes of the program. Every failure the user can meet is one of
// these, and its message is exactly what the failure display shows.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// Common base: Message() is the text shown to the user (UTF-8).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class EFileStreamError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// "Cannot open file "<absolute path>". <system text>"
class EFOpenError : public EFileStreamError {
 public:
  EFOpenError(const std::filesystem::path& path, int error_code);
};

// "Cannot create file "<absolute path>". <system text>"
class EFCreateError : public EFileStreamError {
 public:
  EFCreateError(const std::filesystem::path& path, int error_code);
  // The system text alone, for a message that names another path.
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

// "Stream write error". The window shows the fixed text alone; the
// converter names the file and the system's reason beside it (Detail), so
// a full disk reads as one.
class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
  // The file whose write failed and the system's error code (0: none known).
  EWriteError(const std::filesystem::path& path, int error_code);
  // "\"<absolute path>\": Stream write error (<system text>)", or the fixed
  // text alone where no file is known.
  const std::string& Detail() const noexcept { return detail_.empty() ? Message() : detail_; }

 private:
  std::string detail_;
};

// "Canvas does not allow drawing" and other operations a raster refuses.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// Damaged or unsupported GIF data ("Invalid GIF signature", ...).
class GIFException : public Exception {
 public:
  using Exception::Exception;
};

// The fixed texts, kept in one place so tests and callers use the same bytes.
inline constexpr const char* kCanvasDoesNotAllowDrawing = "Canvas does not allow drawing";
inline constexpr const char* kCantAllocateDIBHandle = "Can't allocate the DIB handle";
inline constexpr const char* kCantCreateCompatibleDC = "Can't create compatible DC";
inline constexpr const char* kCantSelectObjectIntoDC = "Can't select an object into DC";

// The allocation error: storage for a raster could not be had.
Exception AllocationError();

}  // namespace platform
