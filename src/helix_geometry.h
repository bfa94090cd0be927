// Helix axes from the backbone table. Every step is rounded to single
// precision on its own; double precision is used only for the division of a
// sum by 10, for square roots and for the arc cosine.
#pragma once

#include "tiltpair.h"

#include <array>
#include <cfloat>

// Every single-precision operation must be rounded to single precision on its
// own: a target that evaluates float expressions in a wider format (x87
// arithmetic) would print other third decimals. Build such a target with
// SSE arithmetic (-mfpmath=sse -msse2).
static_assert(FLT_EVAL_METHOD == 0, "single-precision arithmetic must not be evaluated in a wider format");

// The axis of one helix: from the centroid of its first ten backbone atoms
// (N, CA, C of its first three residues and N of the fourth) to the centroid
// of its last ten (C of its fourth residue from the end and N, CA, C of its
// last three).
struct helix_axis {
    vec3 start;
    vec3 end;
};

// The ten atoms of each end of the helix in slots first_slot..last_slot, in
// the order in which they are summed. The helix needs at least four slots.
std::array<vec3, 10> start_group(const backbone_table& table, int first_slot);
std::array<vec3, 10> end_group(const backbone_table& table, int last_slot);

// Whether every atom of both groups was read since the table was marked.
bool groups_were_read(const backbone_table& table, int first_slot, int last_slot);

helix_axis axis_of_helix(const backbone_table& table, int first_slot, int last_slot);

// Length of the vector from the axis start point to its end point.
float length_of_axis(const helix_axis& axis);

// Length of a vector: the squared length in single precision, its square
// root in double precision, rounded to single precision.
float length_of(const vec3& v);

// Every value formed on the way from the table to the angle and the distance.
struct pair_geometry {
    helix_axis axis_1;
    helix_axis axis_2;
    vec3 v1;                // axis vectors
    vec3 v2;
    float squared_1 = 0.0f;  // their squared lengths
    float squared_2 = 0.0f;
    float length_1 = 0.0f;
    float length_2 = 0.0f;
    float cosine = 0.0f;     // before it is held within [-1, 1]
    float angle = 0.0f;
    vec3 midpoint_difference;
    float squared_distance = 0.0f;
    float distance = 0.0f;

    // Whether every one of these values is finite.
    bool is_finite() const;
};

// The angle and the distance as calc_ends forms them, with every step.
pair_geometry measure_pair(const backbone_table& table, int last_slot_1, int last_slot_2);
