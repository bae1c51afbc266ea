#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "host/output/output_target.h"
#include "host/streams/standard_text.h"

namespace vestibar {

// The reader of standard output has gone (| head, | more that was quit): nothing more is worth
// writing, and the view ends quietly, as runView says.
struct ReaderGone {};

// Where a view writes: standard output, or the target of -o, which is opened at the first write,
// so that input that gives nothing makes no file; person's text goes into that file in
// `fileText`'s form, where one is given. The first failure is kept, and nothing is written after
// it, while the view goes on to report what it reads; a file that would have replaced the
// target's then goes with the target. A reader of standard output that has gone throws
// ReaderGone, which ends the view at once.
class OutputWriter {
 public:
  OutputWriter(std::ostream& standardOutput, OutputTarget* target,
               const FileTextForm* fileText = nullptr)
      : standardOutput_(standardOutput), target_(target), fileText_(fileText) {}

  void write(std::string_view bytes);
  // What is buffered for standard output goes out now, so that a report that follows stands
  // after it where both share a screen; the file of -o is written as it is.
  void pass();
  // The last write: what is buffered goes out, and the target takes what was written.
  void finish();

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Whether the output is standard output, not a file of -o.
  bool standard() const { return target_ == nullptr; }

 private:
  void flushStandardOutput();
  void failStandardOutput(int error);
  template <typename Step>
  void intoTarget(Step step);

  std::ostream& standardOutput_;
  OutputTarget* target_;
  const FileTextForm* fileText_;
  std::string failure_;
};

}  // namespace vestibar
