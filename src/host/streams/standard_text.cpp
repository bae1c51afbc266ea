/*
 * Picks the file form first, builds the system's stream with it, then has unitbuf flush standard
 * error after each insertion.
 */
#include "host/streams/standard_text.h"

namespace vestibar {

std::unique_ptr<TextStream> makePersonTextStream(StandardStream stream, TextLineEnds lineEnds,
                                                 bool utf8) {
  auto text = makeSystemTextStream(stream, systemFileTextForm(lineEnds, utf8));
  if (stream == StandardStream::kError) text->setf(std::ios::unitbuf);
  return text;
}

}  // namespace vestibar
