#include "text/format_using.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/fatal_error.h"

namespace vestibar {
namespace {

// The formatter's view of the sink: whole runs, single bytes and runs of one repeated byte. Every
// append goes to the sink at once, so the bytes scanned before a failure are in the sink when the
// failure is reported.
class LineBuffer {
 public:
  explicit LineBuffer(ByteSink& sink) : sink_(sink) {}

  void append(std::string_view bytes) { sink_.write(bytes); }
  void append(char byte) { sink_.write(std::string_view(&byte, 1)); }

  void appendRepeated(char byte, std::size_t count) {
    const std::string_view run = byte == ' ' ? kBlanks : byte == '0' ? kZeros : std::string_view();
    if (run.empty()) {
      for (; count > 0; --count) append(byte);
      return;
    }
    for (; count > run.size(); count -= run.size()) append(run);
    append(run.substr(0, count));
  }

 private:
  static constexpr std::string_view kBlanks =
      "                                                                ";
  static constexpr std::string_view kZeros =
      "0000000000000000000000000000000000000000000000000000000000000000";
  ByteSink& sink_;
};

[[noreturn]] void fail(const char* message) { throw FatalError(message); }

enum class FieldKind { kNone, kString, kNumeric };

struct Field {
  FieldKind kind = FieldKind::kNone;
  std::size_t width = 0;          // string field: the output width
  std::size_t integerPlaces = 0;  // numeric field: the "#" in front of the point
  std::size_t decimals = 0;       // numeric field: the "#" behind the point
  bool hasPoint = false;
};

// The bytes that can open a field or decide how the byte after them is read.
constexpr std::array<bool, 256> kMarkerBytes = [] {
  std::array<bool, 256> markers{};
  for (const unsigned char byte : {'#', '.', '_', '\\'}) markers[byte] = true;
  return markers;
}();

// The position of the first byte from `at` on that is not a blank, or `end`.
std::size_t skipBlanks(std::string_view text, std::size_t at, std::size_t end) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020;
  while (end - at >= 8) {
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + at, 8);
    if (eight != kEightBlanks) break;
    at += 8;
  }
  while (at < end && text[at] == ' ') ++at;
  return at;
}

// Copies the literal text from `position` on to `out`, each unbroken run of template bytes with
// one append, and stops at the next field marker, which it returns with `position` behind the
// field. Without a further field it copies the rest of the template and returns kNone.
//
// "#" opens a numeric field anywhere, and so does "." directly in front of "#". Apart from that
// the template's last byte is always literal. "_x" is the literal x. A backslash, blanks and a
// second backslash are a string field; any other backslash is literal.
Field scanToField(LineTemplate text, std::size_t& position, LineBuffer& out) {
  const std::size_t size = text.size();
  std::size_t at = position;
  std::size_t runStart = at;
  Field field;
  while (at < size) {
    // Ordinary bytes first, blanks eight at a time: they are most of every template. The last
    // byte is left to the rules below.
    const std::size_t last = size - 1;
    at = skipBlanks(text, at, last);
    while (at < last && !kMarkerBytes[static_cast<unsigned char>(text[at])]) ++at;
    const char byte = text[at];
    if (byte == '#' || (byte == '.' && at + 1 < size && text[at + 1] == '#')) {
      out.append(text.substr(runStart, at - runStart));
      field.kind = FieldKind::kNumeric;
      while (at < size && text[at] == '#') {
        ++field.integerPlaces;
        ++at;
      }
      if (at < size && text[at] == '.') {
        field.hasPoint = true;
        ++at;
        while (at < size && text[at] == '#') {
          ++field.decimals;
          ++at;
        }
      }
      position = at;
      return field;
    }
    if (at + 1 == size) {
      ++at;
      break;
    }
    if (byte == '_') {
      // The run goes on with the byte after the "_", which is never the start of a field.
      out.append(text.substr(runStart, at - runStart));
      runStart = at + 1;
      at += 2;
      continue;
    }
    if (byte == '\\') {
      const std::size_t closing = skipBlanks(text, at + 1, size);
      if (closing < size && text[closing] == '\\') {
        out.append(text.substr(runStart, at - runStart));
        field.kind = FieldKind::kString;
        field.width = closing - at + 1;
        position = closing + 1;
        return field;
      }
    }
    ++at;
  }
  out.append(text.substr(runStart, at - runStart));
  position = at;
  return field;
}

void writeText(LineBuffer& out, std::string_view text, std::size_t width) {
  if (text.size() >= width) {
    out.append(text.substr(0, width));
  } else {
    out.append(text);
    out.appendRepeated(' ', width - text.size());
  }
}

// ---- Numbers ----

// Every float is a whole multiple of 2^-149, so 149 decimals hold its exact value, and 39 digits
// its integer part (FLT_MAX is about 3.4e38).
constexpr int kExactDecimals = 149;
constexpr std::size_t kMaxIntegerDigits = 39;

// A number needing more than this many positions beyond its field's integer places is written
// in exponent form.
constexpr std::size_t kMaxWidening = 4;

// The significant digits of the exponent form.
constexpr std::size_t kExponentDigits = 7;

// The exact decimal expansion of a float's magnitude.
struct ExactDigits {
  // The text "<integer digits>.<149 decimals>"; a float converted to double is exact, and the
  // C library writes a double's exact expansion when given enough decimals.
  std::array<char, kMaxIntegerDigits + 1 + kExactDecimals + 8> text;
  std::string_view integer;   // without leading zeros; empty when the magnitude is below 1
  std::string_view fraction;  // all 149 decimals
};

void expandExactly(float magnitude, ExactDigits& digits) {
  const int length = std::snprintf(digits.text.data(), digits.text.size(), "%.*f", kExactDecimals,
                                   static_cast<double>(magnitude));
  const std::string_view text(digits.text.data(), static_cast<std::size_t>(std::max(length, 0)));
  const std::size_t point = std::min(text.find('.'), text.size());
  std::string_view integer = text.substr(0, point);
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size()));
  digits.integer = integer;
  digits.fraction = text.substr(std::min(point + 1, text.size()));
}

// A magnitude rounded at a number of decimals: the digits of its integer part (none when below
// 1) followed by its first decimals; decimals past `fractionCount` are zeros.
struct RoundedMagnitude {
  // One spare place in front takes the carry of a rounding such as 9.96 to 10.0.
  std::array<char, 1 + kMaxIntegerDigits + kExactDecimals> buffer;
  std::size_t begin = 1;
  std::size_t integerCount = 0;
  std::size_t fractionCount = 0;

  std::string_view integer() const { return std::string_view(buffer.data() + begin, integerCount); }
  std::string_view fraction() const {
    return std::string_view(buffer.data() + begin + integerCount, fractionCount);
  }
};

// Rounds through the exact decimal expansion: cut after the last kept decimal and add one unit
// in that place when the first digit cut off is 5 or more. This is half away from zero on the
// value as stored, unlike the half-to-even of library formatting on its decimal text.
void roundExactly(float magnitude, std::size_t decimals, RoundedMagnitude& rounded) {
  ExactDigits exact;
  expandExactly(magnitude, exact);
  const std::size_t kept = std::min(decimals, exact.fraction.size());
  char* digits = rounded.buffer.data() + 1;
  std::memcpy(digits, exact.integer.data(), exact.integer.size());
  std::memcpy(digits + exact.integer.size(), exact.fraction.data(), kept);
  rounded.begin = 1;
  rounded.integerCount = exact.integer.size();
  rounded.fractionCount = kept;
  if (kept == exact.fraction.size() || exact.fraction[kept] < '5') return;
  std::size_t at = exact.integer.size() + kept;
  while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
  if (at > 0) {
    ++digits[at - 1];
  } else {
    rounded.buffer[0] = '1';
    rounded.begin = 0;
    ++rounded.integerCount;
  }
}

constexpr std::array<std::uint64_t, 10> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Writes `value` as exactly `count` decimal digits, with leading zeros, ending at `end`.
void writeDigits(std::uint64_t value, char* end, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

std::size_t digitCount(std::uint64_t value) {
  std::size_t count = 0;
  for (; value > 0; value /= 10) ++count;
  return count;
}

// The same rounding as roundExactly with whole-number arithmetic on the float's bits, for the
// numbers the program writes (whole seconds, small fractions, up to 9 decimals). Returns false,
// leaving the work to roundExactly, for magnitudes from 2^64 on, below 2^-40, or with more than
// 9 decimals and a fractional part.
bool roundFast(float magnitude, std::size_t decimals, RoundedMagnitude& rounded) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t biasedExponent = (bits >> 23) & 0xFF;
  std::uint64_t significand = bits & 0x7FFFFF;
  int exponent = -149;  // magnitude = significand * 2^exponent
  if (biasedExponent != 0) {
    significand |= 0x800000;
    exponent = static_cast<int>(biasedExponent) - 150;
  }
  std::uint64_t integer = 0;
  std::uint64_t fraction = 0;  // the kept decimals, as a whole number
  std::size_t fractionCount = 0;
  if (significand == 0) {
    // Zero: no digits at all.
  } else if (exponent >= 0) {
    if (exponent > 40) return false;  // 2^24 * 2^40 is the largest that fits 64 bits
    integer = significand << exponent;
  } else {
    const int shift = -exponent;
    if (shift > 63) return false;
    integer = significand >> shift;
    const std::uint64_t below = significand & ((std::uint64_t{1} << shift) - 1);
    if (below != 0) {
      if (decimals >= kPowersOfTen.size()) return false;
      // below < 2^24 and 10^9 < 2^30: the product fits.
      const std::uint64_t scaled = below * kPowersOfTen[decimals];
      fraction = scaled >> shift;
      const std::uint64_t cutOff = scaled & ((std::uint64_t{1} << shift) - 1);
      if (cutOff >= (std::uint64_t{1} << (shift - 1))) {
        ++fraction;
        if (fraction == kPowersOfTen[decimals]) {
          fraction = 0;
          ++integer;
        }
      }
      fractionCount = decimals;
    }
  }
  rounded.begin = 1;
  rounded.integerCount = digitCount(integer);
  rounded.fractionCount = fractionCount;
  char* digits = rounded.buffer.data() + 1;
  writeDigits(integer, digits + rounded.integerCount, rounded.integerCount);
  writeDigits(fraction, digits + rounded.integerCount + fractionCount, fractionCount);
  return true;
}

// The exponent form of a number too wide for its field: "%", "-" for a negative number, then
// the exact value rounded half away from zero to seven significant digits, as one digit, ".",
// six digits, "E+" or "E-" and an exponent of at least two digits. 100000000 gives
// "%1.000000E+08", -123456789 "%-1.234568E+08".
void writeExponentForm(LineBuffer& out, float magnitude, bool negative) {
  ExactDigits exact;
  expandExactly(magnitude, exact);
  std::array<char, kMaxIntegerDigits + kExactDecimals> all;
  std::memcpy(all.data(), exact.integer.data(), exact.integer.size());
  std::memcpy(all.data() + exact.integer.size(), exact.fraction.data(), exact.fraction.size());
  const std::string_view digits(all.data(), exact.integer.size() + exact.fraction.size());
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  int exponent = static_cast<int>(exact.integer.size()) - 1 - static_cast<int>(first);

  std::array<char, kExponentDigits> mantissa;
  mantissa.fill('0');
  for (std::size_t i = 0; i < kExponentDigits && first + i < digits.size(); ++i) {
    mantissa[i] = digits[first + i];
  }
  const std::size_t next = first + kExponentDigits;
  if (next < digits.size() && digits[next] >= '5') {
    std::size_t at = kExponentDigits;
    while (at > 0 && mantissa[at - 1] == '9') mantissa[--at] = '0';
    if (at > 0) {
      ++mantissa[at - 1];
    } else {
      mantissa[0] = '1';
      ++exponent;
    }
  }

  out.append(kWidenedFieldMark);
  if (negative) out.append('-');
  out.append(mantissa[0]);
  out.append('.');
  out.append(std::string_view(mantissa.data() + 1, kExponentDigits - 1));
  out.append('E');
  out.append(exponent < 0 ? '-' : '+');
  const int magnitudeOfExponent = exponent < 0 ? -exponent : exponent;
  std::array<char, 8> exponentText;
  const int length =
      std::snprintf(exponentText.data(), exponentText.size(), "%02d", magnitudeOfExponent);
  out.append(std::string_view(exponentText.data(), static_cast<std::size_t>(std::max(length, 0))));
}

// Writes `number` into a numeric field: right-aligned in k places with its sign, widened behind
// a "%" when it needs more, then the point and d decimals. NaN and the infinities, which no field
// can hold, are written as "%nan", "%inf" and "%-inf".
void writeNumber(LineBuffer& out, float number, const Field& field, bool exactOnly) {
  if (std::isnan(number)) {
    out.append(kWidenedFieldMark);
    out.append("nan");
    return;
  }
  if (std::isinf(number)) {
    out.append(kWidenedFieldMark);
    out.append(number < 0 ? "-inf" : "inf");
    return;
  }
  // -0 is not below zero and is written without its sign.
  const bool negative = number < 0;
  const float magnitude = std::fabs(number);
  RoundedMagnitude rounded;
  if (exactOnly || !roundFast(magnitude, field.decimals, rounded)) {
    roundExactly(magnitude, field.decimals, rounded);
  }
  const std::size_t places = rounded.integerCount + (negative ? 1 : 0);
  if (places > field.integerPlaces + kMaxWidening) {
    writeExponentForm(out, magnitude, negative);
    return;
  }
  if (places <= field.integerPlaces) {
    std::size_t fill = field.integerPlaces - places;
    const bool leadingZero = rounded.integerCount == 0 && fill >= 1;
    if (leadingZero) --fill;
    out.appendRepeated(' ', fill);
    if (negative) out.append('-');
    if (leadingZero) out.append('0');
  } else {
    out.append(kWidenedFieldMark);
    if (negative) out.append('-');
  }
  out.append(rounded.integer());
  if (field.hasPoint) {
    out.append('.');
    out.append(rounded.fraction());
    out.appendRepeated('0', field.decimals - rounded.fractionCount);
  }
}

// A template taken apart once: the literal text in front of each field, the fields, and the
// literal text behind the last field. Placing values then copies whole literal runs instead of
// scanning the template again for every line.
struct CompiledTemplate {
  std::string text;
  std::vector<std::string> literals;  // one more than there are fields
  std::vector<Field> fields;
};

CompiledTemplate compile(LineTemplate lineTemplate) {
  CompiledTemplate compiled;
  compiled.text = lineTemplate;
  std::size_t position = 0;
  for (;;) {
    StringSink literal;
    LineBuffer out(literal);
    const Field field = scanToField(lineTemplate, position, out);
    compiled.literals.push_back(literal.bytes());
    if (field.kind == FieldKind::kNone) return compiled;
    compiled.fields.push_back(field);
  }
}

// The program lays out every line with one of a few templates, so the last few compiled ones are
// kept, each under its full text.
const CompiledTemplate& compiledTemplate(LineTemplate lineTemplate) {
  constexpr std::size_t kKept = 8;
  thread_local std::array<CompiledTemplate, kKept> kept;
  thread_local std::size_t nextToReplace = 0;
  for (const CompiledTemplate& compiled : kept) {
    if (!compiled.literals.empty() && compiled.text == lineTemplate) return compiled;
  }
  CompiledTemplate& slot = kept[nextToReplace];
  nextToReplace = (nextToReplace + 1) % kKept;
  slot = compile(lineTemplate);
  return slot;
}

}  // namespace

// The literal text in front of a field is written with the field's value, the text behind the
// last field right after its value. A field that gets no value, and all that follows it, is not
// written. Values left after the last field start the template again.
void formatUsing(ByteSink& sink, LineTemplate lineTemplate, std::span<const TemplateValue> values) {
  if (values.empty()) return;
  const CompiledTemplate& compiled = compiledTemplate(lineTemplate);
  const std::size_t fieldCount = compiled.fields.size();
  LineBuffer out(sink);
  std::size_t pending = fieldCount;  // none
  for (const TemplateValue& value : values) {
    if (pending == fieldCount) {
      out.append(compiled.literals.front());
      if (fieldCount == 0) fail("line template has no field");
      pending = 0;
    }
    const Field& field = compiled.fields[pending];
    if (field.kind == FieldKind::kString) {
      const auto* text = std::get_if<std::string_view>(&value);
      if (text == nullptr) fail("line template: a number cannot fill a string field");
      writeText(out, *text, field.width);
    } else {
      const auto* number = std::get_if<float>(&value);
      if (number == nullptr) fail("line template: a text cannot fill a numeric field");
      writeNumber(out, *number, field, false);
    }
    ++pending;
    out.append(compiled.literals[pending]);
  }
}

LinePlan::LinePlan(LineTemplate lineTemplate) {
  StringSink image;
  LineBuffer out(image);
  std::size_t position = 0;
  for (;;) {
    const Field field = scanToField(lineTemplate, position, out);
    if (field.kind == FieldKind::kNone) break;
    const std::size_t column = image.bytes().size();
    if (field.kind == FieldKind::kString) {
      placements_.push_back({false, column, field.width});
      out.appendRepeated(' ', field.width);
    } else {
      placements_.push_back({true, column, field.integerPlaces});
      out.appendRepeated(' ', field.integerPlaces);
      if (field.hasPoint) {
        out.append('.');
        out.appendRepeated('0', field.decimals);
      }
    }
  }
  image_ = image.bytes();
}

bool LinePlan::layOut(std::span<const TemplateValue> values, char* line) const {
  if (values.empty() || values.size() != placements_.size()) return false;
  std::memcpy(line, image_.data(), image_.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Placement& placement = placements_[i];
    char* field = line + placement.column;
    if (!placement.numeric) {
      const auto* text = std::get_if<std::string_view>(&values[i]);
      if (text == nullptr) return false;
      const std::size_t size = std::min(text->size(), placement.width);
      if (size > 0) std::memcpy(field, text->data(), size);
      continue;
    }
    const auto* number = std::get_if<float>(&values[i]);
    if (number == nullptr) return false;
    // Whole numbers below 10 to the power of the integer places fill the places from the right,
    // a zero showing as "0"; the decimals of the image stay zeros.
    const std::size_t places = std::min<std::size_t>(placement.width, kPowersOfTen.size() - 1);
    const float limit = static_cast<float>(kPowersOfTen[places]);
    if (!(*number >= 0 && *number < limit)) return false;
    auto whole = static_cast<std::uint32_t>(*number);
    if (static_cast<float>(whole) != *number) return false;
    char* digit = field + placement.width;
    if (whole == 0 && placement.width > 0) *--digit = '0';
    for (; whole > 0; whole /= 10) *--digit = static_cast<char>('0' + whole % 10);
  }
  return true;
}

namespace format_using_internal {

// The text of one numeric field; `exactOnly` skips the whole-number rounding so that the tests
// can hold it against the rounding through the exact expansion. Declared by the tests only.
std::string numericFieldText(float number, std::size_t integerPlaces, std::size_t decimals,
                             bool hasPoint, bool exactOnly) {
  StringSink sink;
  LineBuffer out(sink);
  Field field;
  field.kind = FieldKind::kNumeric;
  field.integerPlaces = integerPlaces;
  field.decimals = hasPoint ? decimals : 0;
  field.hasPoint = hasPoint;
  writeNumber(out, number, field, exactOnly);
  return sink.bytes();
}

}  // namespace format_using_internal
}  // namespace vestibar
