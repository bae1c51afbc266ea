/*
 * Hands out a string's bytes piece by piece: with 5 left, a read of 8 gives 5.
 */
#include "host/streams.h"

#include <algorithm>

namespace vestibar {

std::size_t StringSource::read(char* data, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - position_);
  std::copy_n(bytes_.data() + position_, count, data);
  position_ += count;
  return count;
}

}  // namespace vestibar
