#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vestibar {

// The run's files by slot. Under generation 3.00 the voice-log and fax-log names serve as the
// working copies that the version-3 preparation makes.
enum class Slot {
  kVoiceLog,      // KESTAL.LOG
  kFaxLog,        // VORN.LOG
  kDocument,      // VESTIBAR.DOC
  kWorkFile,      // VESTIBAR.TMP
  kVoiceMailLog,  // VORNVM.LOG
  kFaxInLog,      // VORNIN.LOG
  kFaxOutLog,     // VORNOUT.LOG
};
inline constexpr std::size_t kSlotCount = 7;

// The generation of the logs a run converts: "2.23", or "3.00" (which 3.01 writes too).
enum class Generation { k223, k300 };

// A log may stand in the folder under its name in other letter case (kestal.log, Vornvm.log), as
// copies from DOS media often do; the files the run writes have the names of the table.
class FileTable {
 public:
  explicit FileTable(std::filesystem::path folder) : folder_(std::move(folder)) {
    for (std::size_t slot = 0; slot < kNames.size(); ++slot) found_[slot] = kNames[slot];
  }

  static constexpr std::string_view name(Slot slot) { return kNames[index(slot)]; }
  // The name the file of the slot has in the folder: the table's, or the log's own.
  const std::string& shownName(Slot slot) const { return found_[index(slot)]; }
  void setFoundName(Slot slot, std::string name) { found_[index(slot)] = std::move(name); }
  // The slot's place in arrays of kSlotCount.
  static constexpr std::size_t index(Slot slot) { return static_cast<std::size_t>(slot); }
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
  static constexpr std::array<std::string_view, kSlotCount> kNames = {
      "KESTAL.LOG", "VORN.LOG",   "VESTIBAR.DOC", "VESTIBAR.TMP",
      "VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"};

  std::filesystem::path folder_;
  std::array<std::string, kNames.size()> found_;
};

}  // namespace vestibar
