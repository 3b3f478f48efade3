/*
 * Words exceptions as UTF-8 text without depending on a toolkit. Each entry point rethrows the
 * pointer it is given, which must not be null, and takes the deepest non-empty message of the
 * nested chain. The start-up forms add the exception's type and the module, and the report puts
 * the box's caption in front.
 */
#include "ui/form/failure_text.h"

#include <memory>
#include <typeinfo>

#include "platform/display_text.h"
#include "platform/errors.h"

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>

#include <cstdlib>
#endif

namespace ui::form {
namespace {

std::string MessageOf(const std::exception& error) {
  // Exceptions of the platform layer are read through Message(), others through what().
  if (const auto* ours = dynamic_cast<const platform::Exception*>(&error)) return ours->Message();
  return error.what();
}

// The innermost message that is not empty, following std::nested_exception.
std::string InnermostMessage(const std::exception& error) {
  std::string message = MessageOf(error);
  // rethrow_if_nested does nothing for an exception that wraps none, which ends the recursion.
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    std::string inner_message = InnermostMessage(inner);
    if (!inner_message.empty()) message = std::move(inner_message);
  } catch (...) {
  }
  return message;
}

std::string TypeName(const std::type_info& type) {
#if defined(__GNUC__) || defined(__clang__)
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  // Reached without the GNU or Clang ABI header, or when demangling fails; the spelling is then
  // the compiler's own.
  return type.name();
}

}  // namespace

std::string FailureText(std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = InnermostMessage(e);
  } catch (...) {
    message = "Unknown error";
  }
  return platform::DisplayText(message);
}

std::string StartupErrorText(std::exception_ptr error, std::string_view module) {
  std::string kind;
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    kind = TypeName(typeid(e));
    message = InnermostMessage(e);
  } catch (...) {
    kind = "unknown exception";
  }
  return "Exception " + kind + " in module " + std::string(module) + ".\n" + platform::DisplayText(message);
}

// For a std::runtime_error and module "app" the first line is the caption and the second, where
// names are demangled, reads "Exception std::runtime_error in module app."; the message follows.
std::string StartupErrorReport(std::exception_ptr error, std::string_view module) {
  // The caption is ASCII: each of its UTF-16 code units is its character.
  std::string report;
  for (const char16_t unit : kStartupErrorCaption) report += static_cast<char>(unit);
  return report + "\n" + StartupErrorText(error, module);
}

}  // namespace ui::form
