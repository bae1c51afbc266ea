/*
 * Reads by copying or by lending; a string source moves one position for both, so calls can be
 * mixed.
 */
#include "host/streams/streams.h"

#include <algorithm>

namespace vestibar {

std::string_view ByteSource::readInPlace(std::size_t size) {
  lent_.resize(size);
  // Cuts the buffer to what read() gave, so a short read lends no filler.
  lent_.resize(read(lent_.data(), size));
  return lent_;
}

std::string_view StringSource::readInPlace(std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - position_);
  const std::string_view bytes(bytes_.data() + position_, count);
  position_ += count;
  return bytes;
}

std::size_t StringSource::read(char* data, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - position_);
  std::copy_n(bytes_.data() + position_, count, data);
  position_ += count;
  return count;
}

}  // namespace vestibar
