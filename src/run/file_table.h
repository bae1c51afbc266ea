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

class FileTable {
 public:
  explicit FileTable(std::filesystem::path folder) : folder_(std::move(folder)) {}

  static constexpr std::string_view name(Slot slot) { return kNames[static_cast<int>(slot)]; }
  std::filesystem::path path(Slot slot) const { return folder_ / name(slot); }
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
};

}  // namespace vestibar
