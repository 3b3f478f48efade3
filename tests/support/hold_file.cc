// hold_file PATH exclusive|shared
// Opens PATH the way another Windows program holds a file: "exclusive" for
// reading and writing with share mode 0, "shared" for reading with
// FILE_SHARE_READ. Writes "y" to standard output once the file is open ("n"
// when it cannot be opened), then keeps it open until standard input ends.
// The tests start it as the second process that has a file open, and so does
// the end-to-end check of the converter under Wine.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (argc != 3) {
    ::WriteFile(out, "n", 1, &written, nullptr);
    return 2;
  }
  const bool exclusive = std::wcscmp(argv[2], L"exclusive") == 0;
  const HANDLE file =
      ::CreateFileW(argv[1], exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                    exclusive ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool opened = file != INVALID_HANDLE_VALUE;
  ::WriteFile(out, opened ? "y" : "n", 1, &written, nullptr);
  if (!opened) return 1;
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  char byte;
  DWORD got = 0;
  while (::ReadFile(in, &byte, 1, &got, nullptr) && got > 0) {
  }
  ::CloseHandle(file);
  return 0;
}
