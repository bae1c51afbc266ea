#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vestibar {

// Where converted text goes: the document file, or a string in tests. A sink may lend a buffer:
// while it has space, a write is a plain copy into it, so that the many small writes of a record
// line cost no call each; what does not fit goes to takeOverflow(). A write that cannot be
// completed throws FatalError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  void write(std::string_view bytes) {
    if (bytes.size() <= static_cast<std::size_t>(end_ - next_)) {
      if (!bytes.empty()) std::memcpy(next_, bytes.data(), bytes.size());
      next_ += bytes.size();
      return;
    }
    takeOverflow(bytes);
  }

  // Space for `size` bytes at the end of the lent buffer, to be filled in place and then taken
  // with commit(size); null where the buffer has no such space, and write() takes the bytes.
  char* space(std::size_t size) {
    return size <= static_cast<std::size_t>(end_ - next_) ? next_ : nullptr;
  }
  void commit(std::size_t size) { next_ += size; }

  // A hint that about `size` more bytes are coming, so that a file can take its allocation on the
  // disk at once; a sink that has no use for it ignores it.
  virtual void reserve(std::uint64_t size) { static_cast<void>(size); }

 protected:
  // Takes bytes that do not fit the rest of the buffer (all bytes, for a sink without one).
  virtual void takeOverflow(std::string_view bytes) = 0;

  // Lends [begin, end) as the buffer, empty; no buffer when both are null.
  void setBuffer(char* begin, char* end) {
    begin_ = begin;
    next_ = begin;
    end_ = end;
  }
  // The bytes written into the buffer since it was lent or emptied.
  std::string_view buffered() const {
    return std::string_view(begin_, static_cast<std::size_t>(next_ - begin_));
  }
  void emptyBuffer() { next_ = begin_; }

 private:
  char* begin_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Where log bytes come from: a log file, or a string in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `size` bytes to `data` and returns how many it copied. Fewer than `size` only
  // when the data ends; 0 once it has ended. A read that fails throws FatalError.
  virtual std::size_t read(char* data, std::size_t size) = 0;

  // Reads as read() does, but lends the bytes instead of copying them where the source holds
  // them already. The view stays valid until the next call on the source.
  virtual std::string_view readInPlace(std::size_t size);

 private:
  std::string lent_;
};

class StringSink final : public ByteSink {
 public:
  const std::string& bytes() const { return bytes_; }

 private:
  void takeOverflow(std::string_view bytes) override { bytes_.append(bytes); }

  std::string bytes_;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* data, std::size_t size) override;
  std::string_view readInPlace(std::size_t size) override;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace vestibar
