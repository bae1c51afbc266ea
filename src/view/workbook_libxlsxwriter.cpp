// The workbook writer made with libxlsxwriter. The library writes a workbook into a file of a
// given name: it goes to a private temporary file, is read back and deleted, so that the caller
// writes the bytes wherever the output goes and reports a failure there as for every other form.

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "host/files/scratch_folder.h"
#include "view/sheet_cells.h"
#include "view/workbook.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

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

class Sheet {
 public:
  Sheet(lxw_workbook* workbook, lxw_worksheet* sheet, bool documentColumn)
      : sheet_(sheet), lastColumn_(static_cast<lxw_col_t>(sheetColumnCount(documentColumn) - 1)) {
    header_ = workbook_add_format(workbook);
    format_set_bold(header_);
    format_set_bottom(header_, LXW_BORDER_THIN);
    date_ = numberFormat(workbook, kDateFormat);
    time_ = numberFormat(workbook, kTimeFormat);
    seconds_ = numberFormat(workbook, kSecondsFormat);
  }

  void writeHeader() {
    for (lxw_col_t column = 0; column <= lastColumn_; ++column) {
      check(worksheet_set_column(sheet_, column, column, sheetColumn(column).sheetWidth, nullptr));
      text(column, sheetColumn(column).name, header_);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    ++row_;
  }

  void writeRow(const SheetRow& cells) {
    for (lxw_col_t column = 0; column <= lastColumn_; ++column) {
      const SheetCell& cell = cells[column];
      switch (cell.kind) {
        case SheetCell::Kind::kEmpty:
          break;
        case SheetCell::Kind::kText:
          text(column, cell.text);
          break;
        case SheetCell::Kind::kDate:
          check(worksheet_write_number(sheet_, row_, column, cell.number, date_));
          break;
        case SheetCell::Kind::kTime:
          check(worksheet_write_number(sheet_, row_, column, cell.number, time_));
          break;
        case SheetCell::Kind::kSeconds:
          check(worksheet_write_number(sheet_, row_, column, cell.number, seconds_));
          break;
      }
    }
    ++row_;
  }

  void finish() { check(worksheet_autofilter(sheet_, 0, 0, row_ - 1, lastColumn_)); }

 private:
  static lxw_format* numberFormat(lxw_workbook* workbook, std::string_view format) {
    lxw_format* numbers = workbook_add_format(workbook);
    format_set_num_format(numbers, std::string(format).c_str());
    return numbers;
  }

  void text(lxw_col_t column, std::string_view value, lxw_format* format = nullptr) {
    check(worksheet_write_string(sheet_, row_, column, std::string(value).c_str(), format));
  }

  lxw_worksheet* sheet_;
  lxw_col_t lastColumn_;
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

std::string writeWorkbook(const std::vector<DocumentEntries>& documents, bool documentColumn) {
  sheetRowsOf(documents);  // refuses more rows than a sheet holds
  const PrivateWorkbookFile file;
  {
    Workbook workbook(file);
    lxw_worksheet* const worksheet =
        workbook_add_worksheet(workbook.get(), std::string(kSheetName).c_str());
    if (worksheet == nullptr) failWorkbook("libxlsxwriter cannot add a sheet");
    Sheet sheet(workbook.get(), worksheet, documentColumn);
    sheet.writeHeader();
    for (const DocumentEntries& document : documents) {
      const std::string* name = documentColumn ? &document.name : nullptr;
      for (const auto& row : document.rows) sheet.writeRow(sheetRow(row, name));
    }
    sheet.finish();
    workbook.close();
  }
  return file.bytes();
}

}  // namespace

WorkbookWriter buildWorkbookWriter() { return writeWorkbook; }

}  // namespace vestibar
