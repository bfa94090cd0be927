// Helix axes from the backbone table. Every step is rounded to single
// precision on its own; double precision is used only for the division of a
// sum by 10, for square roots and for the arc cosine.
#pragma once

#include "tiltpair.h"

#include <array>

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
