#include "view/month_chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "view/plain_text.h"

namespace vestibar {
namespace {

// A number with at most one decimal, as SVG coordinates are written.
// The parts one after the other, with no text made on the way.
void appendAll(std::string& out, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) out += part;
}

std::string coordinate(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, std::round(value * 10) / 10,
                                    std::chars_format::fixed, 1);
  std::string written(text, result.ptr);
  if (written.ends_with(".0")) written.resize(written.size() - 2);
  return written;
}

struct PartStyle {
  ChartPart part;
  std::string_view name;    // as the legend says it
  std::string_view colour;  // the class that gives the colour, from the stylesheet (page.css)
  int hatching;             // the angle of a failed part's hatching in its colour; 0 for none
};

// The stylesheet gives each kind its colour, which the table of calls marks its rows with too;
// the failed faxes are hatched besides, the two directions at opposite angles, and the parts stack
// in the order of the legend.
constexpr std::array<PartStyle, kChartParts> kPartStyles = {{
    {ChartPart::kVoice, "voice", "voice", 0},
    {ChartPart::kReceived, "fax received", "received", 0},
    {ChartPart::kReceivedFailed, "fax received, failed", "received", 45},
    {ChartPart::kSent, "fax sent", "sent", 0},
    {ChartPart::kSentFailed, "fax sent, failed", "sent", -45},
    {ChartPart::kOther, "other", "other", 0},
}};

// The hatching of a failed part, a pattern of its own.
std::string hatchingId(const PartStyle& style) { return "failed-" + std::string(style.colour); }

// The attributes that paint a shape of the part: its colour's class, with `shape` the class of
// the shape, or its hatching.
std::string paint(const PartStyle& style, std::string_view shape = {}) {
  if (style.hatching == 0) {
    return "class=\"" + std::string(style.colour) + (shape.empty() ? "" : " ") +
           std::string(shape) + "\"";
  }
  const std::string fill = "fill=\"url(#" + hatchingId(style) + ")\"";
  return shape.empty() ? fill : fill + " class=\"" + std::string(shape) + "\"";
}

constexpr double kChartWidth = 960;
constexpr double kPlotLeft = 56;
constexpr double kPlotRight = 948;
constexpr double kPlotTop = 14;
constexpr double kPlotBottom = 250;
constexpr double kChartHeight = 340;
constexpr double kLabelSpacing = 58;

// The step of the value axis, 1, 2 or 5 times a power of ten, that gives about four ticks.
std::size_t tickStep(std::size_t largest) {
  std::size_t power = 1;
  for (;;) {
    for (const std::size_t factor : {1u, 2u, 5u}) {
      if (largest <= 4 * factor * power) return factor * power;
    }
    power *= 10;
  }
}

// Which months carry a label on the month axis: every month where there is room, else every
// n-th, counted in calendar months so that the labels fall on the same months of each year.
struct MonthLabels {
  std::size_t every = 1;
  bool years = false;
};

MonthLabels monthLabels(double band) {
  const std::size_t needed = static_cast<std::size_t>(std::ceil(kLabelSpacing / band));
  for (const std::size_t step : {1u, 2u, 3u, 4u, 6u, 12u, 24u, 60u, 120u, 240u, 600u}) {
    if (step >= needed) return {step, step >= 12};
  }
  return {needed, true};
}

std::string monthTitle(const CallSummary::Month& month) {
  std::string title = month.month + ": " + plural(month.total(), "call", "calls");
  const auto& calls = month.calls;
  const auto part = [&](ChartPart which) { return calls[static_cast<std::size_t>(which)]; };
  std::string parts;
  const auto add = [&](std::string_view name, std::size_t all, std::size_t failed) {
    if (all == 0) return;
    if (!parts.empty()) parts += ", ";
    parts += std::string(name) + " " + std::to_string(all);
    if (failed > 0) parts += " (" + std::to_string(failed) + " failed)";
  };
  add("voice", part(ChartPart::kVoice), 0);
  add("fax received", part(ChartPart::kReceived) + part(ChartPart::kReceivedFailed),
      part(ChartPart::kReceivedFailed));
  add("fax sent", part(ChartPart::kSent) + part(ChartPart::kSentFailed),
      part(ChartPart::kSentFailed));
  add("other", part(ChartPart::kOther), 0);
  return parts.empty() ? title : title + "; " + parts;
}

// Stripes of white over the part's colour.
void appendHatching(std::string& out, const PartStyle& style) {
  out += "<pattern id=\"" + hatchingId(style) +
         "\" width=\"7\" height=\"7\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(" +
         std::to_string(style.hatching) + ")\"><rect width=\"7\" height=\"7\" class=\"" +
         std::string(style.colour) +
         "\"/><rect width=\"3\" height=\"7\" fill=\"#fff\" fill-opacity=\".85\"/></pattern>";
}

}  // namespace

void appendMonthChart(std::string& out, const CallSummary& summary) {
  const std::vector<CallSummary::Month>& months = summary.months;
  std::size_t largest = 1;
  for (const auto& month : months) largest = std::max(largest, month.total());
  const std::size_t step = tickStep(largest);
  const std::size_t top = (largest + step - 1) / step * step;
  const double plotHeight = kPlotBottom - kPlotTop;
  const double band = (kPlotRight - kPlotLeft) / static_cast<double>(months.size());
  const double barWidth = std::clamp(band * 0.78, 1.0, 44.0);
  const auto yOf = [&](double value) {
    return kPlotBottom - value / static_cast<double>(top) * plotHeight;
  };

  out += "<svg class=\"chart\" viewBox=\"0 0 " + coordinate(kChartWidth) + " " +
         coordinate(kChartHeight) +
         "\" role=\"img\" aria-labelledby=\"chart-title\"><title id=\"chart-title\">Calls "
         "per month, "
         "stacked by kind; failed faxes hatched</title><defs>";
  for (const PartStyle& style : kPartStyles) {
    if (style.hatching != 0) appendHatching(out, style);
  }
  out += "</defs>";

  // The value axis: grid lines, their numbers, the axis title.
  out += "<g class=\"axis\">";
  for (std::size_t value = 0; value <= top; value += step) {
    const std::string y = coordinate(yOf(static_cast<double>(value)));
    appendAll(out, {"<line x1=\"", coordinate(kPlotLeft), "\" x2=\"", coordinate(kPlotRight),
                    "\" y1=\"", y, "\" y2=\"", y, "\" class=\"", value == 0 ? "base" : "grid",
                    "\"/><text x=\"", coordinate(kPlotLeft - 8), "\" y=\"", y,
                    "\" dy=\".32em\" text-anchor=\"end\">", std::to_string(value), "</text>"});
  }
  out += "<text class=\"title\" transform=\"translate(16 " +
         coordinate((kPlotTop + kPlotBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Calls</text>";

  // The month axis.
  // Calendar months one after the other, as the summary gives them wherever it can.
  const long firstMonth = calendarMonth(months.front().month);
  bool calendar = firstMonth >= 0;
  for (std::size_t i = 0; calendar && i < months.size(); ++i) {
    calendar = calendarMonth(months[i].month) == firstMonth + static_cast<long>(i);
  }
  const MonthLabels labels = monthLabels(band);
  for (std::size_t i = 0; i < months.size(); ++i) {
    const long number = calendar ? firstMonth + static_cast<long>(i) : static_cast<long>(i);
    if (number % static_cast<long>(labels.every) != 0 && !(i == 0 && months.size() == 1)) continue;
    const std::string x = coordinate(kPlotLeft + (static_cast<double>(i) + 0.5) * band);
    const std::string text =
        calendar && labels.years ? months[i].month.substr(0, 4) : months[i].month;
    appendAll(out,
              {"<line class=\"tick\" x1=\"", x, "\" x2=\"", x, "\" y1=\"", coordinate(kPlotBottom),
               "\" y2=\"", coordinate(kPlotBottom + 5), "\"/><text x=\"", x, "\" y=\"",
               coordinate(kPlotBottom + 19), "\" text-anchor=\"middle\">", text, "</text>"});
  }
  out += "<text class=\"title\" x=\"" + coordinate((kPlotLeft + kPlotRight) / 2) + "\" y=\"" +
         coordinate(kPlotBottom + 42) + "\" text-anchor=\"middle\">Month</text></g>";

  // One group of stacked bars for each month that has calls.
  for (std::size_t i = 0; i < months.size(); ++i) {
    const CallSummary::Month& month = months[i];
    if (month.total() == 0) continue;
    const std::string x =
        coordinate(kPlotLeft + static_cast<double>(i) * band + (band - barWidth) / 2);
    out += "<g class=\"month\" data-month=\"" + month.month + "\"><title>" + monthTitle(month) +
           "</title>";
    std::size_t below = 0;
    for (const PartStyle& style : kPartStyles) {
      const std::size_t calls = month.calls[static_cast<std::size_t>(style.part)];
      if (calls == 0) continue;
      const double y0 = yOf(static_cast<double>(below));
      const double y1 = yOf(static_cast<double>(below + calls));
      out += "<rect x=\"" + x + "\" y=\"" + coordinate(y1) + "\" width=\"" + coordinate(barWidth) +
             "\" height=\"" + coordinate(y0 - y1) + "\" " + paint(style) + "/>";
      below += calls;
    }
    out += "</g>";
  }

  // The legend, in the order the parts stack from the bottom.
  out += "<g class=\"legend\">";
  double x = kPlotLeft;
  const std::string y = coordinate(kChartHeight - 14);
  for (const PartStyle& style : kPartStyles) {
    if (style.part == ChartPart::kOther &&
        summary.byKind[static_cast<std::size_t>(CallKind::kOther)].calls == 0) {
      continue;
    }
    out += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(kChartHeight - 26) +
           "\" width=\"16\" height=\"16\" " + paint(style, "swatch") + "/><text x=\"" +
           coordinate(x + 22) + "\" y=\"" + y + "\">" + std::string(style.name) + "</text>";
    x += 22 + 7.2 * static_cast<double>(style.name.size()) + 26;
  }
  out += "</g></svg>";
}

}  // namespace vestibar
