#include "view/call_repeats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

CallEntry call(char which) {
  CallEntry entry;
  entry.date = "1996-03-11";
  entry.start = "08:00:0";
  entry.start += which;
  entry.duration = "60.0";
  entry.status = "V-OK";
  return entry;
}

// Each document a string of calls, one letter each; what is kept a string of the same length,
// "+" for a call shown and "-" for a repeat.
std::vector<std::string> keptOf(const std::vector<std::string>& documents) {
  CallRepeats repeats;
  std::vector<std::string> kept;
  for (const std::string& document : documents) {
    repeats.beginDocument();
    kept.emplace_back();
    for (const char which : document) kept.back() += repeats.isNew(call(which)) ? '+' : '-';
  }
  return kept;
}

// A call counts as often as the document that holds it most often holds it.
TEST(CallRepeatsTest, ACallCountsAsOftenAsOneDocumentHoldsItMostOften) {
  struct Case {
    std::string name;
    std::vector<std::string> documents;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"the backup within the document", {"abc", "ab"}, {"+++", "--"}},
      {"a call more in the later one", {"ab", "abc"}, {"++", "--+"}},
      {"two of a minute in one document stay two", {"aa"}, {"++"}},
      {"two of a minute, then one", {"aa", "a"}, {"++", "-"}},
      {"one, then two of a minute", {"a", "aa"}, {"+", "-+"}},
      {"three documents", {"aaa", "aa", "aaaa"}, {"+++", "--", "---+"}},
      {"a document between", {"a", "b", "ab"}, {"+", "+", "--"}},
      {"documents without calls", {"", "a", ""}, {"", "+", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keptOf(c.documents), c.kept) << c.name;
  }
}

// Each field makes a call of its own, and a call is known however many calls the table holds.
TEST(CallRepeatsTest, EveryFieldTellsCallsApartAndTheTableGrows) {
  const CallEntry base = call('a');
  std::vector<CallEntry> others(7, base);
  others[0].date = "1996-03-12";
  others[1].start = "08:00:01";
  others[2].duration = "61.0";
  others[3].remote = "+49 30 8812345";
  others[4].status = "V-USRABT";
  others[5].files = "C:\\VORN\\VOICE\\V0000041.VOC";
  others[6].filesCut = true;
  CallRepeats repeats;
  repeats.beginDocument();
  EXPECT_TRUE(repeats.isNew(base));
  for (const CallEntry& other : others) EXPECT_TRUE(repeats.isNew(other)) << other.start;
  // Paragraph and layout are no part of a call: the same call from a record line repeats it.
  CallEntry sameCall = base;
  sameCall.paragraph = "another layout";
  repeats.beginDocument();
  EXPECT_FALSE(repeats.isNew(sameCall));

  std::vector<CallEntry> many;
  for (int i = 0; i < 20000; ++i) {
    CallEntry entry = base;
    entry.files = std::to_string(i);
    entry.files.insert(0, 1, 'F');
    many.push_back(entry);
  }
  CallRepeats large;
  large.beginDocument();
  for (const CallEntry& entry : many) ASSERT_TRUE(large.isNew(entry)) << entry.files;
  large.beginDocument();
  for (const CallEntry& entry : many) ASSERT_FALSE(large.isNew(entry)) << entry.files;
  EXPECT_EQ(large.repeats(), many.size());
}

}  // namespace
}  // namespace vestibar
