/*
 * Adds to the system's stream a flush after each output operation on standard error.
 */
#include "host/standard_text.h"

namespace vestibar {

std::unique_ptr<TextStream> makePersonTextStream(StandardStream stream) {
  auto text = makeSystemTextStream(stream);
  if (stream == StandardStream::kError) text->setf(std::ios::unitbuf);
  return text;
}

}  // namespace vestibar
