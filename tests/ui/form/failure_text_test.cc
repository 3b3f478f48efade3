// The wording of errors: the failure display's text and the start-up report.
#include "ui/form/failure_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/errors.h"

namespace ui::form {
namespace {

// An error nested in another, as std::throw_with_nested leaves it.
std::exception_ptr Nested(const std::string& outer, const std::string& inner) {
  try {
    try {
      throw std::runtime_error(inner);
    } catch (...) {
      // throw_with_nested captures the exception being handled at that moment, so the outer error
      // has to be thrown from inside the handler of the inner one.
      std::throw_with_nested(platform::Exception(outer));
    }
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

// The cases pin a comparison by character code, not by kind of punctuation: a slash (0x2F) gains a
// full stop (0x2E), a hyphen (0x2D) does not. "Umření" ends in the UTF-8 byte 0xAD, which is
// negative as a signed char, so comparing plain chars would lose its full stop on such platforms.
TEST(FailureText, FullStopAfterCodesAboveTheFullStop) {
  struct Case {
    const char* what;
    std::string message;
    std::string text;
  };
  const Case cases[] = {
      {"letter", "Invalid GIF signature", "Invalid GIF signature."},
      {"digit", "Error 5", "Error 5."},
      {"colon", "Failed:", "Failed:."},
      {"question mark", "What?", "What?."},
      {"slash, just above the full stop", "a/", "a/."},
      {"non-ASCII letter", "Umření", "Umření."},
      {"closing quote, below the full stop", "Cannot open file \"x\"", "Cannot open file \"x\""},
      {"full stop", "Done.", "Done."},
      {"exclamation mark", "Stop!", "Stop!"},
      {"closing parenthesis", "(x)", "(x)"},
      {"trailing space", "Ends in a space ", "Ends in a space "},
      {"space then full stop", "abc .", "abc ."},
      {"hyphen, just below", "a-", "a-"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each message goes through the platform's exception class and a standard one, as the rule
    // depends on the text alone.
    EXPECT_EQ(FailureText(std::make_exception_ptr(platform::Exception(c.message))), c.text);
    EXPECT_EQ(FailureText(std::make_exception_ptr(std::runtime_error(c.message))), c.text);
  }
}

TEST(FailureText, PlatformErrorsKeepTheirMessages) {
  EXPECT_EQ(FailureText(std::make_exception_ptr(platform::EWriteError())), "Stream write error.");
  EXPECT_EQ(FailureText(std::make_exception_ptr(platform::GIFException("Invalid GIF signature"))),
            "Invalid GIF signature.");
}

TEST(FailureText, InnermostNonEmptyMessageOfNestedErrors) {
  EXPECT_EQ(FailureText(Nested("outer", "inner")), "inner.");
  // An empty inner message has nothing to show, so the next one outward is used.
  EXPECT_EQ(FailureText(Nested("outer", "")), "outer.");
  // Three deep: the innermost, also past an empty one in the middle.
  std::exception_ptr three;
  try {
    try {
      std::rethrow_exception(Nested("", "deepest"));
    } catch (...) {
      // The rethrown pair is the current exception here, so the chain reads "top", empty,
      // "deepest" from the outside in.
      std::throw_with_nested(std::runtime_error("top"));
    }
  } catch (...) {
    three = std::current_exception();
  }
  EXPECT_EQ(FailureText(three), "deepest.");
}

TEST(FailureText, SomethingThatIsNoStdException) {
  // A thrown int has no what() to ask, so a fixed text takes its place.
  EXPECT_EQ(FailureText(std::make_exception_ptr(42)), "Unknown error.");
}

TEST(StartupErrorText, NamesKindWhereAndMessage) {
  const std::string text = StartupErrorText(std::make_exception_ptr(platform::EWriteError()), "tessevar.exe");
  EXPECT_NE(text.find("EWriteError"), std::string::npos) << text;
  EXPECT_NE(text.find("tessevar.exe"), std::string::npos) << text;
  EXPECT_NE(text.find("Stream write error."), std::string::npos) << text;
  const std::string nested = StartupErrorText(Nested("outer", "inner"), "tessevar");
  EXPECT_NE(nested.find("inner."), std::string::npos) << nested;
  // The search is case-sensitive: the "Unknown error." of FailureText would not satisfy it by
  // itself, the lower-case word must appear too.
  const std::string unknown = StartupErrorText(std::make_exception_ptr(42), "tessevar");
  EXPECT_NE(unknown.find("unknown"), std::string::npos) << unknown;
}

TEST(StartupErrorReport, IsTheBoxsCaptionAndText) {
  // What both programs write on standard error when they cannot start.
  const std::exception_ptr error = std::make_exception_ptr(platform::EWriteError());
  EXPECT_EQ(StartupErrorReport(error, "tessevar.exe"), "Application Error\n" + StartupErrorText(error, "tessevar.exe"));
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: it fixes the caption, the qualified class name and the line breaks, and leaves open what
  // follows the message.
  EXPECT_EQ(StartupErrorReport(error, "tessevar").rfind("Application Error\nException platform::EWriteError in module "
                                                        "tessevar.\nStream write error.",
                                                        0),
            0u);
}

}  // namespace
}  // namespace ui::form
