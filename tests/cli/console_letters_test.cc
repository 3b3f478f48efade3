// tessevar-convert.exe's messages in a console window: a path with Czech
// letters reads back from the console letter for letter, whatever the
// console's code page, and goes to a file as UTF-8. Needs a console window,
// so a display: the Windows window check runs it on its virtual one.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

// The missing GIF whose path the error names.
const std::wstring kFolderName = L"Slo\u017eka s obr\u00e1zky";
const std::wstring kGifName = L"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148.gif";

std::string Utf8(const std::wstring& text) {
  const std::u8string bytes = fs::path(text).u8string();
  return std::string(bytes.begin(), bytes.end());
}

class ConsoleLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << "no console window: " << ::GetLastError();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    console_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console_, INVALID_HANDLE_VALUE);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    folder_ = fs::path(temp) / ("tessevar-console-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(folder_ / kFolderName);
    gif_ = (folder_ / kFolderName / kGifName).wstring();
  }
  void TearDown() override {
    if (console_ != INVALID_HANDLE_VALUE) ::CloseHandle(console_);
    ::FreeConsole();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // tessevar-convert.exe over the missing GIF, its standard output and
  // error to `output`; waited for. Its exit code.
  DWORD Convert(HANDLE output) {
    const fs::path program = platform::ExeName().parent_path() / "tessevar-convert.exe";
    std::wstring command = L"\"" + program.wstring() + L"\" -o \"" + (folder_ / "out").wstring() + L"\" \"1=" + gif_ + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      ADD_FAILURE() << "cannot start " << program.string();
      return 1000;
    }
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1000;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
  }

  // Everything the console's buffer holds, row after row.
  std::wstring ConsoleText() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console_, &info)) return {};
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::wstring text(cells, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console_, text.data(), cells, COORD{0, 0}, &read);
    text.resize(read);
    return text;
  }

  void ClearConsole() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(console_, &info);
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(console_, L' ', static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y, COORD{0, 0},
                                  &written);
    ::SetConsoleCursorPosition(console_, COORD{0, 0});
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
  fs::path folder_;
  std::wstring gif_;
};

TEST_F(ConsoleLetters, APathReadsBackFromTheConsoleAtAnyCodePage) {
  // The console's code page of Western Europe, of Central Europe, and UTF-8.
  for (const UINT code_page : {437u, 852u, 65001u}) {
    SCOPED_TRACE(code_page);
    ClearConsole();
    ASSERT_TRUE(::SetConsoleOutputCP(code_page));
    EXPECT_NE(Convert(console_), 0u);
    const std::wstring shown = ConsoleText();
    EXPECT_NE(shown.find(L"Cannot open file \"" + gif_ + L"\""), std::wstring::npos)
        << "the console shows: " << Utf8(shown);
    // The program leaves the console's code page as it found it.
    EXPECT_EQ(::GetConsoleOutputCP(), code_page);
  }
}

TEST_F(ConsoleLetters, AFileGetsUtf8) {
  const fs::path log = folder_ / "log.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = ::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_NE(Convert(file), 0u);
  ::CloseHandle(file);
  std::ifstream in(log, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find(Utf8(kFolderName + L"\\" + kGifName)), std::string::npos) << bytes;
}

}  // namespace
