#pragma once

#include <memory>
#include <streambuf>

#include "host/streams/standard_text.h"

namespace vestibar {

// The buffer of makePersonTextStream over any handle, so that tests can give it a file: UTF-8 text
// goes to a console as UTF-16, and to anything else in the form given (its code page, 0 for
// UTF-8 as it is, and CR LF for each line feed where it asks for them). A character that is cut
// between two writes waits for its other bytes; a byte that is no UTF-8 becomes U+FFFD. A failed
// write leaves errno set (EPIPE where the reader has gone) and fails the stream.
std::unique_ptr<std::streambuf> makeTextBuffer(void* handle, const FileTextForm& form);

}  // namespace vestibar
