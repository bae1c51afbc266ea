#pragma once

// Generated calls. The generator is spelled out here (SplitMix64) rather than taken from the
// standard library, whose distributions differ between implementations: the same seed gives the
// same logs everywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sample_calls.h"

namespace vestibar::sample_logs {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A whole number from 0 to bound - 1.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  // True in `percent` cases of a hundred.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

class CallGenerator {
 public:
  explicit CallGenerator(std::uint64_t seed) : random_(seed) {}

  Call next(Direction direction);

 private:
  std::string pickNumber();

  void fillFax(Call& call);

  Random random_;
  Call previous_{};
  bool havePrevious_ = false;
  int voiceSerial_ = 0;
  int faxSerial_ = 0;
};

// The version-2.23 voice log holds mostly voice calls, and now and then a fax taken on the voice
// line; its fax log holds both directions.
std::vector<Call> generateCalls(CallGenerator& generator, Random& mix, int count, int voicePercent,
                                int receivedPercent);

}  // namespace vestibar::sample_logs
