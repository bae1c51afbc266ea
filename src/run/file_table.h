#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace vestibar {

// The run's files by slot. Under generation 3.00 the voice-log and fax-log names serve as the
// working copies that the version-3 preparation makes.
enum class Slot {
  kVoiceLog = 2,      // KESTAL.LOG
  kFaxLog = 3,        // VORN.LOG
  kDocument = 4,      // VESTIBAR.DOC
  kWorkFile = 5,      // VESTIBAR.TMP
  kVoiceMailLog = 6,  // VORNVM.LOG
  kFaxInLog = 7,      // VORNIN.LOG
  kFaxOutLog = 8,     // VORNOUT.LOG
};

// A log may stand in the folder under its name in other letter case (kestal.log, Vornvm.log), as
// copies from DOS media often do; the files the run writes have the names of the table.
class FileTable {
 public:
  explicit FileTable(std::filesystem::path folder) : folder_(std::move(folder)) {
    for (std::size_t slot = 0; slot < kNames.size(); ++slot) found_[slot] = kNames[slot];
  }

  static constexpr std::string_view name(Slot slot) { return kNames[static_cast<int>(slot)]; }
  // The name the file of the slot has in the folder: the table's, or the log's own.
  const std::string& shownName(Slot slot) const { return found_[static_cast<int>(slot)]; }
  void setFoundName(Slot slot, std::string name) {
    found_[static_cast<int>(slot)] = std::move(name);
  }
  std::filesystem::path path(Slot slot) const { return folder_ / shownName(slot); }
  const std::filesystem::path& folder() const { return folder_; }

  // The backup of the previous document: the document's name up to and including its first "."
  // and then "SIK", VESTIBAR.SIK.
  std::filesystem::path backupPath() const {
    const std::string_view document = name(Slot::kDocument);
    return folder_ / (std::string(document.substr(0, document.find('.') + 1)) + "SIK");
  }
  // The mark of a run that has not finished, VESTIBAR.RUN.
  std::filesystem::path markPath() const { return folder_ / kMarkName; }
  static constexpr std::string_view kMarkName = "VESTIBAR.RUN";

 private:
  static constexpr std::array<std::string_view, 9> kNames = {
      "",           "",           "KESTAL.LOG", "VORN.LOG", "VESTIBAR.DOC", "VESTIBAR.TMP",
      "VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"};

  std::filesystem::path folder_;
  std::array<std::string, kNames.size()> found_;
};

}  // namespace vestibar
