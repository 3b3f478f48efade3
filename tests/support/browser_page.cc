/*
 * Runs Chromium as a child process joined by two pipes and turns its answers into values for the
 * test. The constructor forks, finds the page's target and attaches to it; only then is session_
 * set, and while it is empty Evaluate gives nothing. WaitFor repeats Evaluate, which goes through
 * Command: one message written, then reading until the answer with its id comes. Bytes read past
 * that answer stay in received_ for the next call. The destructor closes the pipes and then ends
 * and reaps the child.
 */
#include "support/browser_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "support/headless_chromium.h"

namespace testing_support {

BrowserPage::BrowserPage(const std::filesystem::path& chromium, const std::filesystem::path& profile,
                         const std::string& url, int width, int height) {
  // A browser that ends early must fail the test, not end it.
  ::signal(SIGPIPE, SIG_IGN);
  int to[2], from[2];
  // All four ends close at exec; the copies that dup2 makes on 3 and 4 lack that flag, so they
  // alone of the pipes reach the browser.
  if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) {
    failure_ = "no pipe";
    return;
  }
  std::vector<std::string> args = HeadlessChromium(chromium, profile, width, height);
  args.push_back("--remote-debugging-pipe");
  args.push_back(url);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The browser reads commands on 3 and writes answers on 4; its own
    // output goes nowhere.
    // Moved out of the way first: either end may have been given 3 or 4.
    const int commands = ::fcntl(to[0], F_DUPFD_CLOEXEC, 10);
    const int answers = ::fcntl(from[1], F_DUPFD_CLOEXEC, 10);
    ::dup2(commands, 3);
    ::dup2(answers, 4);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  // With the child's ends closed in this process, a browser that is gone shows as end of file, and
  // Command gives up at once instead of waiting out its 30 s.
  to_browser_ = to[1];
  from_browser_ = from[0];
  // The page the address opened, once the browser has made it.
  std::string target;
  std::string answer;
  for (int attempt = 0; attempt < 100 && target.empty(); ++attempt) {
    answer = Command("Target.getTargets", "{}", false);
    // No answer at all ends the search; a list without a page is asked for again, with pauses of
    // about 10 s in all.
    if (answer.empty()) break;
    const nlohmann::json targets = nlohmann::json::parse(answer);
    for (const auto& info : targets["result"]["targetInfos"])
      if (info["type"] == "page") target = info["targetId"];
    if (target.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (target.empty()) {
    failure_ = "the browser showed no page";
    return;
  }
  const std::string attached =
      Command("Target.attachToTarget", nlohmann::json{{"targetId", target}, {"flatten", true}}.dump(), false);
  if (attached.empty() || !nlohmann::json::parse(attached)["result"].contains("sessionId")) {
    failure_ = "could not attach to the page: " + attached;
    return;
  }
  session_ = nlohmann::json::parse(attached)["result"]["sessionId"];
}

BrowserPage::~BrowserPage() {
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
  // pid_ is -1 when no child was started, and kill(-1) would signal every process it may.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 0 means still running after about 5 s. A child already reaped in the loop gives -1 here, so
    // SIGKILL never goes to a number that may be in use again.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
}

std::string BrowserPage::Command(const std::string& method, const std::string& params_json, bool in_page) {
  const int id = next_id_++;
  nlohmann::json command = {{"id", id}, {"method", method}, {"params", nlohmann::json::parse(params_json)}};
  if (in_page) command["sessionId"] = session_;
  std::string text = command.dump();
  text.push_back('\0');
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::write(to_browser_, text.data() + sent, text.size() - sent);
    if (n <= 0) return {};
    sent += static_cast<std::size_t>(n);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    for (std::size_t end; (end = received_.find('\0')) != std::string::npos;) {
      const std::string message = received_.substr(0, end);
      received_.erase(0, end + 1);
      const nlohmann::json answer = nlohmann::json::parse(message, nullptr, false);
      // Events carry no id and read as 0, which next_id_ does not hand out as it starts at 1; a
      // late answer to an earlier command has a lower id and is dropped too.
      if (answer.is_object() && answer.value("id", 0) == id) return message;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd wait{from_browser_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    if (n <= 0) return {};
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> BrowserPage::Evaluate(const std::string& expression) {
  if (session_.empty()) return std::nullopt;
  const std::string answer = Command(
      "Runtime.evaluate",
      nlohmann::json{{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}.dump());
  if (answer.empty()) return std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(answer);
  // A throw brings exceptionDetails and undefined brings no value, so both give nothing. Other
  // values keep their JSON form: 1 + 1 gives 2, and a string keeps its quotes.
  if (!json.contains("result") || json["result"].contains("exceptionDetails") ||
      !json["result"].contains("result") || !json["result"]["result"].contains("value"))
    return std::nullopt;
  return json["result"]["result"]["value"].dump();
}

bool BrowserPage::WaitFor(const std::string& expression, std::chrono::milliseconds within) {
  for (const auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;) {
    // Boolean() makes any truthy value read as true, and an Evaluate that gives nothing counts as
    // not yet. The time is checked only between tries, so one slow answer can outlast `within`.
    if (Evaluate("Boolean(" + expression + ")") == std::optional<std::string>("true")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testing_support
