// The workbook writer made with libxlsxwriter. The library writes a workbook into a file of a
// given name: it goes to a private temporary file, is read back and deleted, so that the caller
// writes the bytes wherever the output goes and reports a failure there as for every other form.

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "host/fatal_error.h"
#include "host/scratch_folder.h"
#include "view/cp437.h"
#include "view/view_output.h"
#include "view/workbook.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

// The most characters a cell holds.
constexpr std::size_t kLongestCellText = 32767;
constexpr double kSecondsPerDay = 24 * 60 * 60;
constexpr std::string_view kSheetName = "Calls";

struct Column {
  std::string_view name;
  double width;
};

// The columns of --csv.
constexpr Column kColumns[] = {{"date", 11},   {"start", 9},  {"duration", 10}, {"remote", 29},
                               {"status", 19}, {"files", 52}, {"files_cut", 10}};
constexpr lxw_col_t kLastColumn = std::size(kColumns) - 1;

[[noreturn]] void failWorkbook(std::string_view what) {
  throw FatalError("cannot make the workbook: " + std::string(what));
}

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) failWorkbook(lxw_strerror(error));
}

// The workbook's file while the library writes it, and the library's own temporary files, in a
// folder that only this user may open: the calls it holds are nobody else's to read. The file
// is made first, readable by this user alone, and the library writes into it by its name.
class PrivateWorkbookFile {
 public:
  PrivateWorkbookFile() : folder_("vestibar-view"), path_(folder_.privateFile("calls.xlsx")) {}

  const fs::path& path() const { return path_; }
  const fs::path& folder() const { return folder_.path(); }

  std::string bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) failWorkbook("cannot read back the temporary file " + path_.string());
    return bytes;
  }

 private:
  ScratchFolder folder_;
  fs::path path_;
};

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// "1996-03-11" as a date of the calendar that a spreadsheet knows, from 1900 on.
std::optional<lxw_datetime> dateOf(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto year = number(date.substr(0, 4));
  const auto month = number(date.substr(5, 2));
  const auto day = number(date.substr(8, 2));
  if (!year || !month || !day || *year < 1900 || *month < 1 || *month > 12 || *day < 1) {
    return std::nullopt;
  }
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  if (*day > kDays[*month - 1] + (*month == 2 && leap ? 1 : 0)) return std::nullopt;
  lxw_datetime datetime{};
  datetime.year = *year;
  datetime.month = *month;
  datetime.day = *day;
  return datetime;
}

// "09:10:00" as the part of a day that a time cell holds.
std::optional<double> timeOf(std::string_view start) {
  if (start.size() != 8 || start[2] != ':' || start[5] != ':') return std::nullopt;
  const auto hour = number(start.substr(0, 2));
  const auto minute = number(start.substr(3, 2));
  const auto second = number(start.substr(6, 2));
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  return (*hour * 3600 + *minute * 60 + *second) / kSecondsPerDay;
}

std::optional<double> secondsIn(std::string_view duration) {
  double seconds = 0;
  const char* end = duration.data() + duration.size();
  const auto [at, error] = std::from_chars(duration.data(), end, seconds);
  if (error != std::errc() || at != end || duration.empty()) return std::nullopt;
  return seconds;
}

// UTF-8 text cut to what a cell holds, counted in characters.
std::string cellText(std::string text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] & 0xC0) == 0x80) continue;
    if (++characters == kLongestCellText) {
      // The last character that fits becomes the mark of the cut.
      text.replace(i, std::string::npos, "\xE2\x80\xA6");
      break;
    }
  }
  return text;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A spreadsheet reads "_x0007_" in a text as the character it names; libxlsxwriter writes each
// control character so, but leaves such a text that stands in a cell as it is. Its underscore is
// written "_x005F_" here, so that the text reads back as it stands.
std::string withLiteralEscapes(std::string text) {
  constexpr std::string_view kUnderscore = "_x005F";
  for (std::size_t at = text.find("_x"); at != std::string::npos; at = text.find("_x", at + 1)) {
    if (at + 7 <= text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 2,
                    text.begin() + static_cast<std::ptrdiff_t>(at) + 6, isHexDigit) &&
        text[at + 6] == '_') {
      text.insert(at, kUnderscore);
      at += kUnderscore.size();
    }
  }
  return text;
}

std::string utf8(std::string_view cp437Text) {
  std::string text;
  appendCp437AsUtf8(text, cp437Text);
  return text;
}

class Sheet {
 public:
  Sheet(lxw_workbook* workbook, lxw_worksheet* sheet) : sheet_(sheet) {
    header_ = workbook_add_format(workbook);
    format_set_bold(header_);
    format_set_bottom(header_, LXW_BORDER_THIN);
    date_ = numberFormat(workbook, "yyyy-mm-dd");
    time_ = numberFormat(workbook, "hh:mm:ss");
    seconds_ = numberFormat(workbook, "0.0");
  }

  void writeHeader() {
    for (lxw_col_t column = 0; column <= kLastColumn; ++column) {
      check(worksheet_set_column(sheet_, column, column, kColumns[column].width, nullptr));
      text(column, kColumns[column].name, header_);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    ++row_;
  }

  void writeCall(const CallEntry& call) {
    if (const auto date = dateOf(call.date)) {
      lxw_datetime datetime = *date;
      check(worksheet_write_datetime(sheet_, row_, 0, &datetime, date_));
    } else {
      text(0, utf8(call.date));
    }
    if (const auto time = timeOf(call.start)) {
      check(worksheet_write_number(sheet_, row_, 1, *time, time_));
    } else {
      text(1, utf8(call.start));
    }
    if (const auto seconds = secondsIn(call.duration)) {
      check(worksheet_write_number(sheet_, row_, 2, *seconds, seconds_));
    } else {
      text(2, utf8(call.duration));
    }
    text(3, utf8(call.remote));
    text(4, utf8(call.status));
    text(5, utf8(call.files));
    text(6, call.filesCut ? "yes" : "no");
    ++row_;
  }

  void writeMisfit(const MisfitEntry& misfit) {
    text(0, paragraphUtf8(misfit.paragraph));
    ++row_;
  }

  void finish() { check(worksheet_autofilter(sheet_, 0, 0, row_ - 1, kLastColumn)); }

 private:
  static lxw_format* numberFormat(lxw_workbook* workbook, const char* format) {
    lxw_format* numbers = workbook_add_format(workbook);
    format_set_num_format(numbers, format);
    return numbers;
  }

  // An empty text leaves the cell empty.
  void text(lxw_col_t column, std::string_view value, lxw_format* format = nullptr) {
    if (value.empty()) return;
    const std::string cell = withLiteralEscapes(cellText(std::string(value)));
    check(worksheet_write_string(sheet_, row_, column, cell.c_str(), format));
  }

  lxw_worksheet* sheet_;
  lxw_format* header_;
  lxw_format* date_;
  lxw_format* time_;
  lxw_format* seconds_;
  lxw_row_t row_ = 0;
};

// The workbook, closed (which writes the file and frees everything) however writing it ends.
class Workbook {
 public:
  explicit Workbook(const PrivateWorkbookFile& file)
      : folder_(file.folder().string()), workbook_(start(file.path().string(), folder_)) {
    if (workbook_ == nullptr) failWorkbook("libxlsxwriter cannot start a workbook");
  }
  ~Workbook() {
    if (workbook_ != nullptr) workbook_close(workbook_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() const { return workbook_; }

  void close() {
    lxw_workbook* const workbook = workbook_;
    workbook_ = nullptr;
    check(workbook_close(workbook));
  }

 private:
  // The library keeps its own temporary files in `folder` (its tmpdir), which it only reads.
  static lxw_workbook* start(const std::string& path, std::string& folder) {
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    return workbook_new_opt(path.c_str(), &options);
  }

  std::string folder_;
  lxw_workbook* workbook_;
};

std::string writeWorkbook(const std::vector<DocumentEntries>& documents) {
  std::size_t rows = 1;
  for (const DocumentEntries& document : documents) rows += document.rows.size();
  if (rows > LXW_ROW_MAX) {
    failWorkbook(std::to_string(rows) + " rows are more than a sheet holds (" +
                 std::to_string(LXW_ROW_MAX) + ")");
  }
  const PrivateWorkbookFile file;
  {
    Workbook workbook(file);
    lxw_worksheet* const worksheet =
        workbook_add_worksheet(workbook.get(), std::string(kSheetName).c_str());
    if (worksheet == nullptr) failWorkbook("libxlsxwriter cannot add a sheet");
    Sheet sheet(workbook.get(), worksheet);
    sheet.writeHeader();
    for (const DocumentEntries& document : documents) {
      for (const auto& row : document.rows) {
        if (const CallEntry* call = std::get_if<CallEntry>(&row)) {
          sheet.writeCall(*call);
        } else {
          sheet.writeMisfit(std::get<MisfitEntry>(row));
        }
      }
    }
    sheet.finish();
    workbook.close();
  }
  return file.bytes();
}

}  // namespace

WorkbookWriter buildWorkbookWriter() { return writeWorkbook; }

}  // namespace vestibar
