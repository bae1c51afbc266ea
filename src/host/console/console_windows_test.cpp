// The Windows console and keyboard where they do not face a console: the transcript a redirected
// standard output gets, and the pause that a byte of redirected input ends. The console itself is
// tried under Wine in a terminal by scripts/console_windows.sh.

#include "host/console/console_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "host/files/test_folder.h"

namespace vestibar {
namespace {

using testing::readBytes;
using testing::TempFolder;

// The transcript holds the bytes the POSIX build writes: no CR is added before a line end.
TEST(ConsoleWindowsTest, AFileGetsThePlainTranscriptByteForByte) {
  TempFolder folder;
  const std::filesystem::path path = folder / "transcript.txt";
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    auto console = makeConsole(file);
    console->clearScreen();
    console->write("VESTIBAR.EXE v 2.00");
    console->endLine();
    console->moveCursor(3, 1);
    console->setColours(23, 0);
    console->write("Can't find VORN.LOG...");
    console->endLine();
    console->bell();
    console->clearLine(79);
    console->write("Ready.");
    console->endLine();
    console->bell();
  }
  CloseHandle(file);
  EXPECT_EQ(readBytes(path), "VESTIBAR.EXE v 2.00\nCan't find VORN.LOG...\n\aReady.\n\a\n");
}

class Pipe {
 public:
  Pipe() { EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 0)); }
  ~Pipe() {
    CloseHandle(read_);
    if (write_ != nullptr) CloseHandle(write_);
  }
  HANDLE read() const { return read_; }
  void put(std::string_view bytes) {
    DWORD written = 0;
    WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  void closeWriter() {
    CloseHandle(write_);
    write_ = nullptr;
  }
  DWORD available() const {
    DWORD count = 0;
    PeekNamedPipe(read_, nullptr, 0, nullptr, &count, nullptr);
    return count;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

using Clock = std::chrono::steady_clock;

// A byte of input ends the pause and is taken; a pipe whose writer has gone has none to give,
// and the pause lasts its second.
TEST(KeyboardWindowsTest, AByteFromAPipeEndsThePauseAndIsTaken) {
  Pipe pipe;
  pipe.put("ky");
  auto keyboard = makeKeyboard(pipe.read());
  keyboard->pauseOneSecond();
  EXPECT_EQ(pipe.available(), 1u) << "one byte was taken";
  EXPECT_FALSE(keyboard->breakRequested());

  char left = 0;
  DWORD count = 0;
  ASSERT_TRUE(ReadFile(pipe.read(), &left, 1, &count, nullptr));
  pipe.closeWriter();
  const auto start = Clock::now();
  keyboard->pauseOneSecond();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950));
}

}  // namespace
}  // namespace vestibar
