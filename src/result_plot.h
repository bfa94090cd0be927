// A picture of result blocks: one self-contained SVG file with a histogram
// of the angles, against the angles that random axis orientations give, and
// a scatter plot of distance against angle.
#pragma once

#include "tiltpair.h"

#include <cstddef>
#include <string>
#include <vector>

struct plot_layout {
    static constexpr int bins = 36;                // 5 degrees each, 0 to 180
    static constexpr std::size_t max_marks = 100000;  // beyond, the scatter is a 2-D histogram
    static constexpr int cells_across = 90;        // of the 2-D histogram: 2 degrees
    static constexpr int cells_up = 60;
};

// Whether a block's values can be drawn: finite, the angle within 0 to 180,
// the distance not negative.
bool can_be_plotted(const result_values& values);

// The SVG document for `values` (all of which can be plotted), read from
// `files`, named in the title.
std::string plot_svg(const std::vector<result_values>& values, const std::vector<std::string>& files);
