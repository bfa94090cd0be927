/*
 * Builds one SVG page as a string: a title with the block count and file names, then two panels
 * side by side. Each panel function replaces its frame's value ranges, maps values to page units
 * through panel, rounds the value axis up with axis_top, and adds axes with tick_step ticks. The
 * left panel bins the angles against the curve random orientations give; the right one plots
 * distance against angle, as shaded cells beyond plot_layout::max_marks.
 */
#include "result_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double pi = 3.141592653589793;

// A panel: where its plotting area lies on the page, and the value ranges.
struct panel {
    double left, top, width, height;
    double x_max, y_max;

    double x(double value) const { return left + width * value / x_max; }
    // Inverted so that value 0 sits on the bottom edge: with top 80, height 360 and y_max 50,
    // y(25) = 80 + 360 - 180 = 260.
    double y(double value) const { return top + height - height * value / y_max; }
};

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters have no place in XML 1.0.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
        }
    }
    return out;
}

// A step of 1, 2 or 5 times a power of ten that divides 0..max into about
// five parts.
double tick_step(double max)
{
    // For max 130: raw 26, power 10, 10 and 20 fall short and 50 covers it; for max 47 all three
    // factors stop short of 9.4, so the loop falls through to 10.
    const double raw = max / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= raw)
            return factor * power;
    return 10.0 * power;
}

// The top of an axis from 0 that holds `max`: a whole number of steps.
double axis_top(double max)
{
    // Zero, negative and NaN all fail this test and get a range of 1, so an empty plot never
    // divides by a zero y_max.
    if (!(max > 0.0))
        return 1.0;
    const double step = tick_step(max);
    // Continuing the examples: 130 rises to ceil(2.6) * 50 = 150, and 47 to 50.
    return std::ceil(max / step) * step;
}

std::string text(double x, double y, const std::string& words, const std::string& extra = "")
{
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" + escaped(words) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& extra = "")
{
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" +
           number(y2) + "\"" + extra + "/>\n";
}

// Both axes of a panel with their ticks, tick labels and titles.
std::string axes(const panel& p, double x_step, double y_step, const std::string& x_title,
                 const std::string& y_title)
{
    std::string svg = "<g class=\"axes\" stroke=\"#333\" fill=\"none\">\n";
    svg += line(p.left, p.top + p.height, p.left + p.width, p.top + p.height);
    svg += line(p.left, p.top, p.left, p.top + p.height);
    // The 1e-9 slack keeps the tick at the axis top even when the repeated additions of the step
    // land a hair above it.
    for (double v = 0.0; v <= p.x_max + 1e-9; v += x_step)
        svg += line(p.x(v), p.top + p.height, p.x(v), p.top + p.height + 5);
    for (double v = 0.0; v <= p.y_max + 1e-9; v += y_step)
        svg += line(p.left - 5, p.y(v), p.left, p.y(v));
    svg += "</g>\n<g class=\"labels\" fill=\"#222\" font-size=\"12\">\n";
    const auto tick = [](double v) {
        char label[32];
        // Whole values print without decimals and others with %g, so 30 shows as 30 and 2.5 as
        // 2.5.
        std::snprintf(label, sizeof label, v == std::floor(v) ? "%.0f" : "%g", v);
        return std::string(label);
    };
    for (double v = 0.0; v <= p.x_max + 1e-9; v += x_step)
        svg += text(p.x(v), p.top + p.height + 18, tick(v), " text-anchor=\"middle\"");
    for (double v = 0.0; v <= p.y_max + 1e-9; v += y_step)
        svg += text(p.left - 8, p.y(v) + 4, tick(v), " text-anchor=\"end\"");
    svg += text(p.left + p.width / 2, p.top + p.height + 40, x_title, " text-anchor=\"middle\" font-size=\"13\"");
    // The y title is rotated a quarter turn about its own anchor, 48 units left of the axis, so it
    // reads upward beside the tick labels.
    svg += text(p.left - 48, p.top + p.height / 2, y_title,
                " text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 " + number(p.left - 48) + " " +
                    number(p.top + p.height / 2) + ")\"");
    return svg + "</g>\n";
}

int angle_bin(float angle, int bins)
{
    // Truncates to the bin below; exactly 180 would give bins and is clamped into the last. With
    // 36 bins, 47.3 lands in bin 9 and 180 in bin 35.
    return std::min(bins - 1, static_cast<int>(static_cast<double>(angle) / (180.0 / bins)));
}

// The histogram of the angles, and the counts that random orientations of
// the two axes would give: density proportional to sin(angle).
std::string angle_histogram(const std::vector<result_values>& values, const panel& frame)
{
    constexpr int bins = plot_layout::bins;
    constexpr double width = 180.0 / bins;
    std::vector<int> counts(bins, 0);
    for (const result_values& v : values)
        ++counts[static_cast<std::size_t>(angle_bin(v.angle, bins))];
    // For axes at random orientations the angle has density sin(angle)/2 over 0 to pi radians, so
    // a bin expects n times that times its width in radians: for n = 1000 and 5 degrees the peak
    // at 90 is about 1000 × 0.0873 / 2 ≈ 43.6.
    const double n = static_cast<double>(values.size());
    // The expected count of a bin of `width` degrees around the angle.
    const auto expected = [n](double degrees) { return n * std::sin(degrees * pi / 180.0) * (width * pi / 180.0) / 2.0; };
    panel p = frame;
    p.x_max = 180.0;
    // The axis covers both the tallest bar and the curve's peak at 90 degrees, so neither is
    // clipped.
    p.y_max = axis_top(std::max(static_cast<double>(*std::max_element(counts.begin(), counts.end())),
                                expected(90.0)));
    std::string svg = "<g class=\"histogram\" fill=\"#7aa6d6\" stroke=\"#35638f\" stroke-width=\"0.5\">\n";
    for (int bin = 0; bin < bins; ++bin) {
        const double x = p.x(bin * width);
        const double top = p.y(counts[static_cast<std::size_t>(bin)]);
        // Each bar is 5 degrees wide on the page, p.x(width) - p.left, about 10.6 units in a
        // 380-wide panel, and reaches from its count down to the baseline.
        svg += "<rect class=\"bin\" x=\"" + number(x) + "\" y=\"" + number(top) + "\" width=\"" +
               number(p.x(width) - p.left) + "\" height=\"" + number(p.top + p.height - top) + "\"/>\n";
    }
    svg += "</g>\n<polyline class=\"random\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"2\" points=\"";
    for (int degree = 0; degree <= 180; ++degree)
        svg += number(p.x(degree)) + "," + number(p.y(expected(degree))) + " ";
    svg += "\"/>\n";
    svg += axes(p, 30.0, tick_step(p.y_max), "angle between the axes (degrees)", "result blocks per 5 degrees");
    svg += "<g font-size=\"12\" fill=\"#222\">\n";
    // The legend, above the panel, clear of the bars.
    svg += line(p.left + p.width - 170, p.top - 12, p.left + p.width - 145, p.top - 12,
                " stroke=\"#c0392b\" stroke-width=\"2\"");
    svg += text(p.left + p.width - 140, p.top - 8, "random orientations");
    svg += "</g>\n";
    return svg;
}

// Distance against angle: a mark per block, or for many blocks the number
// of blocks in each cell as the darkness of the cell.
std::string scatter(const std::vector<result_values>& values, const panel& frame)
{
    panel p = frame;
    p.x_max = 180.0;
    float longest = 0.0f;
    for (const result_values& v : values)
        longest = std::max(longest, v.distance);
    p.y_max = axis_top(longest);
    std::string svg;
    if (values.size() <= plot_layout::max_marks) {
        svg += "<g class=\"scatter\" fill=\"#35638f\" fill-opacity=\"0.6\">\n";
        for (const result_values& v : values)
            svg += "<circle class=\"mark\" cx=\"" + number(p.x(v.angle)) + "\" cy=\"" + number(p.y(v.distance)) +
                   "\" r=\"1.8\"/>\n";
    } else {
        constexpr int across = plot_layout::cells_across;
        constexpr int up = plot_layout::cells_up;
        std::vector<int> cells(static_cast<std::size_t>(across * up), 0);
        for (const result_values& v : values) {
            const int column = angle_bin(v.angle, across);
            // Row 0 is the bottom band; y_max is at least the longest distance, so the ratio is at
            // most 1, and a distance equal to y_max gives up, clamped into the top row.
            const int row = std::min(up - 1, static_cast<int>(v.distance / p.y_max * up));
            ++cells[static_cast<std::size_t>(row * across + column)];
        }
        // Reached only with more than max_marks values, so most is at least 1 and its log1p is
        // positive.
        const double most = *std::max_element(cells.begin(), cells.end());
        svg += "<g class=\"density\" fill=\"#35638f\">\n";
        for (int row = 0; row < up; ++row)
            for (int column = 0; column < across; ++column) {
                const int count = cells[static_cast<std::size_t>(row * across + column)];
                if (count == 0)
                    continue;
                // Log shading keeps sparse cells visible: the fullest cell gets opacity 1, and a
                // single block where the fullest holds 1000 gets 0.1 + 0.9 × 0.693 / 6.909 ≈ 0.19.
                const double opacity = 0.1 + 0.9 * std::log1p(count) / std::log1p(most);
                // SVG rectangles grow downward, so a cell's y is the page position of its upper
                // value, (row + 1) * y_max / up.
                svg += "<rect class=\"cell\" x=\"" + number(p.x(column * 180.0 / across)) + "\" y=\"" +
                       number(p.y((row + 1) * p.y_max / up)) + "\" width=\"" + number(p.width / across) +
                       "\" height=\"" + number(p.height / up) + "\" fill-opacity=\"" + number(opacity) +
                       "\"/>\n";
            }
    }
    svg += "</g>\n";
    return svg + axes(p, 30.0, tick_step(p.y_max), "angle between the axes (degrees)",
                      "distance between midpoints (angstroms)");
}

} // namespace

bool can_be_plotted(const result_values& values)
{
    return std::isfinite(values.angle) && std::isfinite(values.distance) && values.angle >= 0.0f &&
           values.angle <= 180.0f && values.distance >= 0.0f;
}

std::string plot_svg(const std::vector<result_values>& values, const std::vector<std::string>& files)
{
    constexpr double page_width = 1000.0;
    constexpr double page_height = 540.0;
    std::string names;
    for (const std::string& file : files)
        names += (names.empty() ? "" : ", ") + file;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"540\" "
                      "viewBox=\"0 0 1000 540\" font-family=\"sans-serif\">\n";
    svg += "<rect width=\"" + number(page_width) + "\" height=\"" + number(page_height) + "\" fill=\"white\"/>\n";
    svg += text(page_width / 2, 28, std::to_string(values.size()) + " result blocks",
                " text-anchor=\"middle\" font-size=\"18\" class=\"title\"");
    svg += text(page_width / 2, 48, names.size() > 140 ? names.substr(0, 137) + "..." : names,
                " text-anchor=\"middle\" font-size=\"12\" fill=\"#555\"");
    svg += angle_histogram(values, {80, 80, 380, 360, 180, 1});
    svg += scatter(values, {590, 80, 380, 360, 180, 1});
    return svg + "</svg>\n";
}
