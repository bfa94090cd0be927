// tiltpair: angle and midpoint distance between the axes of two protein
// helices read from a PDB coordinate file.
//
// This header holds what the parts of the program share: the table of
// backbone coordinates and the functions that read, measure and summarise.
#pragma once

#include "byte_source.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A point or a vector in single precision, in the unit of the coordinates
// (angstroms for PDB data).
struct vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Whether all three coordinates are finite numbers.
inline bool is_finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The backbone atoms of one residue: N, CA and C, nine floats in that order.
struct residue_slot {
    vec3 n;
    vec3 ca;
    vec3 c;
};

// Slots 0 to 99 hold helix 1, slots 100 to 199 helix 2, one residue per slot
// in file order.
constexpr int slots_per_helix = 100;
constexpr int helix_1_first_slot = 0;
constexpr int helix_2_first_slot = slots_per_helix;
using backbone_table = std::array<residue_slot, 2 * slots_per_helix>;

// The chain argument given when the user names no chain. A chain argument
// that contains "!" anywhere selects no chain: every atom record takes part.
constexpr std::string_view no_chain_mark = "!";

// Index of the first position at which the whole of `pattern` occurs in
// `string`, or -1. An empty pattern never matches. A result of 0 means that
// `string` begins with `pattern`.
int strd(std::string_view string, std::string_view pattern);

// Reads `pdb_file` from the top and copies the N, CA and C coordinates of
// helix 1 (from bgn_hlx1 to end_hlx1) into slots 0 on and of helix 2 into
// slots 100 on, restricted to one chain unless `chain` contains "!". Sets
// `last_slot_1` (`last_slot_2`) only when it closes helix 1 (helix 2); stops
// reading once helix 2 is closed. Slots it does not reach keep their values.
// The file may be in PDB or mmCIF format, plain or gzip-compressed. Returns
// the failure when the file cannot be opened, or cannot be read as far as
// the reading needs.
std::optional<read_failure> read_pdb(std::string_view bgn_hlx1, std::string_view end_hlx1,
             std::string_view bgn_hlx2, std::string_view end_hlx2,
             std::string_view chain, const std::string& pdb_file,
             backbone_table& table, int& last_slot_1, int& last_slot_2);

// Angle in degrees (0 to 180) between the axes of the two helices in `table`
// and distance between the axes' midpoints. Each axis runs from the centroid
// of the first ten backbone atoms of its helix to the centroid of the last
// ten. Requires 3 <= last_slot_1 <= 99 and 103 <= last_slot_2 <= 199, with
// every atom of the four groups read from the current structure.
void calc_ends(const backbone_table& table, const int& last_slot_1,
               const int& last_slot_2, float& angle, float& distance);

// A file that a run could not use.
struct file_failure {
    enum class kind { cant_open, cant_read, cant_write };
    kind what;
    std::string path;
    std::string reason;  // why it could not be read
};

// The angle and the distance of one result block.
struct result_values {
    float angle;
    float distance;
};

// Reads the result file back, takes the angle and the distance of every
// result block in it and appends the summary block: means and population
// standard deviations. A result file that cannot be read back (a pipe, a
// terminal) is summed up from `written`, the blocks this run wrote. A
// missing file is made. Returns the failure when the file cannot be opened,
// read or written.
std::optional<file_failure> calc_avg(const std::string& output_file,
                                     const std::vector<result_values>& written = {});

// main, in tiltpair.cpp, checks the command line and runs one of the two
// modes with the functions above.
