#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestibar {

// Where converted text goes: the document file, or a string in tests.
// A write that cannot be completed throws FatalError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Where log bytes come from: a log file, or a string in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `size` bytes to `data` and returns how many it copied. Fewer than `size` only
  // when the data ends; 0 once it has ended. A read that fails throws FatalError.
  virtual std::size_t read(char* data, std::size_t size) = 0;
};

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* data, std::size_t size) override;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace vestibar
