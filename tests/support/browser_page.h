// A page in headless Chromium that the test works while the page goes on by
// itself: the browser is driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on the browser's descriptor 3, answers
// on its descriptor 4, each a JSON text ended by a NUL byte), so that the
// test can read the page whenever it likes and never reloads it. POSIX.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class BrowserPage {
 public:
  // Starts the browser (HeadlessChromium's options) on the address and
  // attaches to its page.
  BrowserPage(const std::filesystem::path& chromium, const std::filesystem::path& profile,
              const std::string& url, int width = 1280, int height = 1000);
  ~BrowserPage();  // ends the browser
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  // Whether the browser started and its page could be attached to; else why not.
  const std::string& Failure() const { return failure_; }

  // The value of a JavaScript expression in the page, as JSON text (a
  // promise is awaited); nothing when it threw or no document answered
  // (the page between two loads).
  std::optional<std::string> Evaluate(const std::string& expression);

  // Evaluates the expression until it is true, up to `within`; whether it
  // came true.
  bool WaitFor(const std::string& expression, std::chrono::milliseconds within);

 private:
  // Sends a command and waits up to 30 s for its answer (the events in
  // between are passed over); the answer's JSON text, empty when none came.
  std::string Command(const std::string& method, const std::string& params_json, bool in_page = true);

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string received_;
  int next_id_ = 1;
  std::string session_;
  std::string failure_;
};

}  // namespace testing_support
