#include "view/output_writer.h"

#include <cerrno>

#include "host/fatal_error.h"

namespace vestibar {

// The target of -o says why it cannot write as a FatalError (host/output/output_target.h). The
// first is kept, as a failure of standard output is, so that the view goes on to report what the
// documents hold and says it last.
template <typename Step>
void OutputWriter::intoTarget(Step step) {
  try {
    step();
  } catch (const FatalError& failure) {
    failure_ = failure.what();
  }
}

void OutputWriter::write(std::string_view bytes) {
  if (!failure_.empty() || bytes.empty()) return;
  if (target_ != nullptr && fileText_ != nullptr) {
    return intoTarget([&] { target_->write(fileTextOf(bytes, *fileText_)); });
  }
  if (target_ != nullptr) return intoTarget([&] { target_->write(bytes); });
  errno = 0;
  standardOutput_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!standardOutput_) failStandardOutput(errno);
}

void OutputWriter::pass() {
  if (!failure_.empty() || target_ != nullptr) return;
  flushStandardOutput();
}

void OutputWriter::finish() {
  if (!failure_.empty()) return;
  if (target_ != nullptr) intoTarget([&] { target_->finish(); });
  if (!failure_.empty()) return;
  flushStandardOutput();
}

void OutputWriter::flushStandardOutput() {
  errno = 0;
  standardOutput_.flush();
  if (!standardOutput_) failStandardOutput(errno);
}

void OutputWriter::failStandardOutput(int error) {
  if (error == EPIPE) throw ReaderGone();
  failure_ =
      error != 0 ? "cannot write the output: " + errnoText(error) : "cannot write the output";
}

}  // namespace vestibar
