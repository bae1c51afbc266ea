// Keeps Wine's desktop up while scripts/console_windows.sh looks at the console: Wine reads a
// console's keys only while its desktop process runs, and that process ends by itself soon after
// the last program that asked for the desktop. The test starts this before the program under test
// and ends it after; the file named by the argument is made once the desktop is up. It is no part
// of the download.

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  GetDesktopWindow();
  if (argc > 1) {
    CloseHandle(CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  Sleep(INFINITE);
  return 0;
}
