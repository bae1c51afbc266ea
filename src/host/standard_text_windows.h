#pragma once

#include <memory>
#include <streambuf>

namespace vestibar {

// The buffer of makePersonTextStream over any handle, so that tests can give it a file: UTF-8 text
// goes to a console as UTF-16, and to anything else in `codePage`. A character that is cut between
// two writes waits for its other bytes; a byte that is no UTF-8 becomes U+FFFD. A failed write
// leaves errno set (EPIPE where the reader has gone) and fails the stream.
std::unique_ptr<std::streambuf> makeTextBuffer(void* handle, unsigned codePage);

}  // namespace vestibar
