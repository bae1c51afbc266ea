#include <gtest/gtest.h>

#include <string_view>

#include "host/system_words.h"

namespace vestibar {
namespace {

// The Windows download has no man; its manuals are README.txt and the text files beside it.
TEST(SystemWordsWindowsTest, TheHelpSendsTheReaderToReadmeAndSpeaksOfTheConsole) {
  const SystemWords& words = systemWords();
  EXPECT_NE(words.readOn.find("README.txt"), std::string_view::npos) << words.readOn;
  EXPECT_EQ(words.readOn.find("man "), std::string_view::npos) << words.readOn;
  EXPECT_NE(words.readOn.find("vestibar-view"), std::string_view::npos) << words.readOn;
  EXPECT_EQ(words.screen, "console");
  EXPECT_EQ(words.viewText.find("UTF-8"), std::string_view::npos) << "a pipe gets the code page";
}

}  // namespace
}  // namespace vestibar
