/*
 * Derives two helix axes from backbone atoms in the table and measures the angle and midpoint
 * distance between them. start_group and end_group pick the ten atoms at each end of a helix, and
 * axis_of_helix reduces each group to its centroid. measure_pair records every intermediate value,
 * from the axis vectors through the cosine to the distance, so each step can be inspected.
 * is_finite tells whether any of those values went wrong. calc_ends runs the same measurement and
 * keeps only the angle and the distance. Helix 1 and helix 2 begin at the fixed slots
 * helix_1_first_slot and helix_2_first_slot; only their last slots vary.
 */
#include "helix_geometry.h"

#include "pdb_reader.h"

#include <algorithm>
#include <cmath>

namespace {

// Each operation on one coordinate is a single-precision operation.
vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Parenthesised so x and y are always added first; a different grouping can round differently in
// single precision.
float dot(const vec3& a, const vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// The float sum is widened exactly to double, divided, then rounded once: a sum of 12.5 gives
// 1.25.
float tenth(float sum) { return static_cast<float>(static_cast<double>(sum) / 10.0); }

// A square root taken in double precision, rounded to single precision.
float root(float squared) { return static_cast<float>(std::sqrt(static_cast<double>(squared))); }

// Running sum of the ten atoms in order, then each coordinate divided by 10.
vec3 centroid(const std::array<vec3, 10>& atoms)
{
    vec3 sum;
    for (const vec3& atom : atoms)
        sum = sum + atom;
    return {tenth(sum.x), tenth(sum.y), tenth(sum.z)};
}

const residue_slot& slot(const backbone_table& table, int index)
{
    return table[static_cast<std::size_t>(index)];
}

// ((S1 + E1) - S2) - E2, halved: the difference of the two axis midpoints,
// formed without the midpoints themselves.
vec3 midpoint_difference(const helix_axis& axis_1, const helix_axis& axis_2)
{
    // Example: axis 1 runs from (0,0,0) to (10,0,0) and axis 2 from (0,4,0) to (10,4,0). In y this
    // gives ((0+0)-4)-4 = -8, halved to -4, so the distance is 4.
    const vec3 d = ((axis_1.start + axis_1.end) - axis_2.start) - axis_2.end;
    return {d.x / 2.0f, d.y / 2.0f, d.z / 2.0f};
}

// Degrees from the cosine; 180 times the arc cosine first, then divided by pi.
float degrees_from_cosine(float cosine)
{
    constexpr double pi = 3.141592653589793;
    // Rounding can put the cosine of (anti)parallel axes just outside [-1, 1].
    cosine = std::clamp(cosine, -1.0f, 1.0f);
    return static_cast<float>(std::acos(static_cast<double>(cosine)) * 180.0 / pi);
}

} // namespace

std::array<vec3, 10> start_group(const backbone_table& table, int first_slot)
{
    const residue_slot& r0 = slot(table, first_slot);
    const residue_slot& r1 = slot(table, first_slot + 1);
    const residue_slot& r2 = slot(table, first_slot + 2);
    const residue_slot& r3 = slot(table, first_slot + 3);
    return {r0.n, r0.ca, r0.c, r1.n, r1.ca, r1.c, r2.n, r2.ca, r2.c, r3.n};
}

std::array<vec3, 10> end_group(const backbone_table& table, int last_slot)
{
    const residue_slot& r3 = slot(table, last_slot - 3);
    const residue_slot& r2 = slot(table, last_slot - 2);
    const residue_slot& r1 = slot(table, last_slot - 1);
    const residue_slot& r0 = slot(table, last_slot);
    return {r3.c, r2.n, r2.ca, r2.c, r1.n, r1.ca, r1.c, r0.n, r0.ca, r0.c};
}

bool groups_were_read(const backbone_table& table, int first_slot, int last_slot)
{
    // Returns false at the first atom not read; both groups are rebuilt from the table only to be
    // tested.
    for (const vec3& atom : start_group(table, first_slot))
        if (!was_read(atom))
            return false;
    for (const vec3& atom : end_group(table, last_slot))
        if (!was_read(atom))
            return false;
    return true;
}

helix_axis axis_of_helix(const backbone_table& table, int first_slot, int last_slot)
{
    return {centroid(start_group(table, first_slot)), centroid(end_group(table, last_slot))};
}

float length_of(const vec3& v)
{
    return root(dot(v, v));
}

float length_of_axis(const helix_axis& axis)
{
    return length_of(axis.end - axis.start);
}

pair_geometry measure_pair(const backbone_table& table, int last_slot_1, int last_slot_2)
{
    pair_geometry g;
    g.axis_1 = axis_of_helix(table, helix_1_first_slot, last_slot_1);
    g.axis_2 = axis_of_helix(table, helix_2_first_slot, last_slot_2);
    g.v1 = g.axis_1.end - g.axis_1.start;
    g.v2 = g.axis_2.end - g.axis_2.start;
    g.squared_1 = dot(g.v1, g.v1);
    g.squared_2 = dot(g.v2, g.v2);
    g.length_1 = root(g.squared_1);
    g.length_2 = root(g.squared_2);
    // An axis of zero length makes the denominator zero, so the cosine is infinite or NaN;
    // is_finite reports that, not this function.
    g.cosine = dot(g.v1, g.v2) / (g.length_1 * g.length_2);
    g.angle = degrees_from_cosine(g.cosine);
    g.midpoint_difference = midpoint_difference(g.axis_1, g.axis_2);
    g.squared_distance = dot(g.midpoint_difference, g.midpoint_difference);
    g.distance = root(g.squared_distance);
    return g;
}

bool pair_geometry::is_finite() const
{
    // Qualified with :: because inside this member the plain name is_finite would find the member
    // itself, not the vec3 overload.
    return ::is_finite(axis_1.start) && ::is_finite(axis_1.end) && ::is_finite(axis_2.start) &&
           ::is_finite(axis_2.end) && ::is_finite(v1) && ::is_finite(v2) && std::isfinite(squared_1) &&
           std::isfinite(squared_2) &&
           std::isfinite(length_1) && std::isfinite(length_2) && std::isfinite(cosine) &&
           std::isfinite(angle) && ::is_finite(midpoint_difference) && std::isfinite(squared_distance) &&
           std::isfinite(distance);
}

// Takes the slots by const reference and writes both results through out-parameters; every other
// value that measure_pair forms is dropped.
void calc_ends(const backbone_table& table, const int& last_slot_1,
               const int& last_slot_2, float& angle, float& distance)
{
    const pair_geometry g = measure_pair(table, last_slot_1, last_slot_2);
    angle = g.angle;
    distance = g.distance;
}
