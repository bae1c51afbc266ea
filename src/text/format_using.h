#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/streams/streams.h"

namespace vestibar {

// A byte string of literal characters and field markers: "\  \" is a string field as wide as the
// text between and including the backslashes, "####.#" a numeric field, "_x" the literal x.
using LineTemplate = std::string_view;

// One value for a template field: a text (bytes copied unchanged) or a single precision number.
using TemplateValue = std::variant<std::string_view, float>;

// The mark before a number that needs more integer places than its field has, "%10000.0" for
// "####.#": where a line holds it, the field widened and the rest of the line moved on.
inline constexpr char kWidenedFieldMark = '%';

// Appends the values, laid out by the template, to `out`; writes no line end. When values remain
// after the template's last field, the template is used again from its start. A template without
// any field, or a value of the wrong kind for its field, is a fatal failure; the literal text in
// front of the failing field has been written by then.
//
// A text is cut to its field or padded with blanks. A number is rounded half away from zero on
// its exact stored value and right-aligned with its sign. When it needs more integer places than
// the field has, the field widens: "%", the sign, all digits and the decimals ("%10000.0" for
// "####.#"); from 5 places more on it is written as "%1.000000E+08". NaN and the infinities are
// written "%nan", "%inf" and "%-inf".
void formatUsing(ByteSink& out, LineTemplate lineTemplate, std::span<const TemplateValue> values);

// A line template taken apart once, for laying out many lines with it. Its image is what the
// template writes with every field blank, a numeric field showing only its point and zero
// decimals; a line is the image with each value written into its field's columns. That covers
// exactly one value per field, texts in string fields and whole numbers from 0 that fit their
// numeric field, and gives the same bytes as formatUsing; formatUsing lays out everything else.
class LinePlan {
 public:
  explicit LinePlan(LineTemplate lineTemplate);

  // The width of every line that the plan lays out.
  std::size_t width() const { return image_.size(); }

  // Lays out the values into `line`, width() bytes, and returns true when the plan covers them;
  // returns false otherwise, leaving `line` of no use.
  bool layOut(std::span<const TemplateValue> values, char* line) const;

  // Where each field stands in the line, for a caller that lays out lines of a known shape itself.
  struct Placement {
    bool numeric;
    std::size_t column;
    std::size_t width;  // a string field's width, a numeric field's integer places
  };
  const std::vector<Placement>& placements() const { return placements_; }
  // The line with every field blank: the template's text, blanks for the fields, and the point
  // and zero decimals of numeric fields.
  std::string_view image() const { return image_; }

 private:
  std::string image_;
  std::vector<Placement> placements_;
};

}  // namespace vestibar
