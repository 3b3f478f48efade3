// tessevar-convert --watch in a child process, for the tests that save
// GIFs against it: its output in files of the test's folder, its end by a
// signal. POSIX: fork, kill and waitpid.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace testing_support {

using namespace std::chrono_literals;

// The file's text; empty where there is no file.
inline std::string ReadText(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// How often `what` stands in the text.
inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A converter watching in the background, its output in files.
class Watcher {
 public:
  Watcher(const std::filesystem::path& work, const std::vector<std::string>& arguments)
      : out_(work / "watch.out"), err_(work / "watch.err") {
    std::vector<std::string> argv = {TESSEVAR_CONVERT_PROGRAM, "--watch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Emptied before the child starts, so that what an earlier watcher
    // wrote there is never read as this one's.
    std::ofstream(out_, std::ios::trunc).close();
    std::ofstream(err_, std::ios::trunc).close();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(work.c_str()) != 0) ::_exit(126);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Watcher() {
    if (pid_ > 0) Stop(SIGKILL);
  }

  std::string Out() const { return ReadText(out_); }
  std::string Err() const { return ReadText(err_); }
  std::size_t Exports() const { return Count(Out(), " exported "); }

  // Waits up to `within` for the condition; whether it came.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds within = 10s) const {
    for (const auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;) {
      if (condition()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return condition();
  }
  // Whether the first export is over and the watch waits for saves.
  bool Watching(std::chrono::milliseconds within = 10s) const {
    return WaitFor([&] { return Err().find("for saves (Ctrl+C ends the watch)") != std::string::npos; }, within);
  }

  // Sends the signal and waits for the end; the wait status.
  int Stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // Whether the child has ended by itself within the time; its status.
  std::optional<int> Ended(std::chrono::milliseconds within) {
    for (const auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
