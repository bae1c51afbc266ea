/*
 * Turns two sparse lists of code and name pairs into full tables indexed by result code, at
 * compile time, and hands out a copy of the one asked for. Both sets share a single list of
 * attribute names.
 */
#include "logs/code_tables.h"

#include <string>

#include "host/fatal_error.h"

namespace vestibar {
namespace {

struct CodeName {
  std::size_t code;
  std::string_view name;
};

// Set 1 leaves code 39 without a name on purpose; set 2 names it.
constexpr CodeName kSet1ResultNames[] = {
    {0, "OK"},        {1, "DOSFUNC"}, {2, "NOFILE"},    {3, "NOPATH"},   {4, "NOHANDLE"},
    {5, "DOSACCESS"}, {6, "HANDLE"},  {7, "DISKFULL"},  {16, "PRINTER"}, {17, "NOGRAFONT"},
    {18, "FAXFONT"},  {32, "DCDOFF"}, {33, "NOTZYXEL"}, {34, "BUSY"},    {35, "CARRIER"},
    {36, "DIALTONE"}, {37, "COMERR"}, {38, "FAIL"},     {48, "USRABT"},  {64, "CRITDISK"},
    {80, "ARGUMENT"},
};

// Names may repeat within a set: codes 1, 5 and 6 all read DOSERR here, so a name does not lead
// back to one code.
constexpr CodeName kSet2ResultNames[] = {
    {0, "OK"},      {1, "DOSERR"}, {2, "NOFILE"},  {3, "NOPATH"},  {4, "NOHAND"},  {5, "DOSERR"},
    {6, "DOSERR"},  {7, "NODISK"}, {16, "PRNERR"}, {17, "NOGFNT"}, {18, "NOTFNT"}, {32, "DCDOFF"},
    {33, "MDMERR"}, {34, "BUSY"},  {35, "COMERR"}, {36, "NOCARR"}, {37, "NOTONE"}, {38, "NOANSW"},
    {39, "NORESP"}, {40, "FAIL"},  {48, "USRABT"}, {64, "CRIERR"}, {80, "ARGERR"},
};

// The position is the attribute index, so the order must stay. Speeds are padded to five
// characters, with index 0 as five blanks.
constexpr std::array<std::string_view, kAttributeNameCount> kAttributeNames = {
    "     ", " 2400", " 4800", " 7200", " 9600", "12000", "14400",
    "A4",    "B4",    "A3",    "1DN",   "1DH",   "2DN",   "2DH",
};

template <std::size_t N>
constexpr CodeTables buildTables(const CodeName (&resultNames)[N]) {
  CodeTables tables{};
  // Codes missing from the list keep the empty view from the initialization above. A code of
  // kResultNameCount or more would index past the array, which a constant expression does not
  // allow, so the build would stop.
  for (const CodeName& entry : resultNames) tables.resultNames[entry.code] = entry.name;
  tables.attributeNames = kAttributeNames;
  return tables;
}

// Built when the program is compiled; loading a set only copies its table of views.
constexpr CodeTables kSet1 = buildTables(kSet1ResultNames);
constexpr CodeTables kSet2 = buildTables(kSet2ResultNames);

}  // namespace

CodeTables loadCodeTables(int set) {
  switch (set) {
    case 1:
      return kSet1;
    case 2:
      return kSet2;
    default:
      throw FatalError("code set " + std::to_string(set) + " does not exist");
  }
}

}  // namespace vestibar
