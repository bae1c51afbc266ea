// What output_target.h promises where Windows does it by its own means: its devices are names
// such as NUL, and its named pipes stand under \\.\pipe\.

#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <thread>

#include "host/files/test_folder.h"
#include "host/output/output_target.h"

namespace vestibar {
namespace {

using testing::patternBytes;

// Only looked at: the machine's own device is never written by a test.
TEST(OutputTargetWindowsTest, DeviceNamesAreCharacterDevices) {
  for (const char* device : {"NUL", "CON"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(OutputTarget(device).kind(), FileKind::kCharacterDevice);
  }
}

// Standard input is known by the file open on it; the test puts a file of its own there for a
// moment. (Wine gives no facts of a standard input that a POSIX shell redirected, so there the
// view cannot tell it; a redirection of Wine's cmd gives a handle that tells.)
TEST(OutputTargetWindowsTest, StandardInputIsKnownByTheFileOpenOnIt) {
  testing::TempFolder folder;
  folder.write("VESTIBAR.DOC", "document");
  folder.write("OTHER.DOC", "document");
  const HANDLE file = CreateFileW((folder / "VESTIBAR.DOC").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, file);
  const bool itself = OutputTarget(folder / "VESTIBAR.DOC").isStandardInput();
  const bool other = OutputTarget(folder / "OTHER.DOC").isStandardInput();
  SetStdHandle(STD_INPUT_HANDLE, standardInput);
  CloseHandle(file);
  EXPECT_TRUE(itself);
  EXPECT_FALSE(other);
}

// A named pipe of the test's own is written as it stands, to the reader at its other end: more
// bytes than the pipe holds at once.
TEST(OutputTargetWindowsTest, NamedPipeIsWrittenAsItStands) {
  std::random_device random;
  const std::string name = "\\\\.\\pipe\\vestibar-test-" + std::to_string(random());
  const std::wstring wideName(name.begin(), name.end());
  const HANDLE pipe =
      CreateNamedPipeW(wideName.c_str(), PIPE_ACCESS_INBOUND,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::string bytes = patternBytes(100000);
  std::string received;
  std::thread reader([&] {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      received.append(buffer, count);
    }
  });
  {
    OutputTarget target(name);
    EXPECT_EQ(target.kind(), FileKind::kNamedPipe);
    target.write(bytes);
    target.finish();
  }
  reader.join();
  CloseHandle(pipe);
  EXPECT_EQ(received, bytes);
}

}  // namespace
}  // namespace vestibar
