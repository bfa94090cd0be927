#include "helix_geometry.h"
#include "messages.h"
#include "tiltpair.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Fills a helix of `residues` slots from `first_slot` so that all ten atoms
// of its start group lie at `start` and all ten of its end group at `end`;
// the atoms outside both groups lie at `elsewhere`.
void place_helix(backbone_table& table, int first_slot, int residues, vec3 start, vec3 end,
                 vec3 elsewhere = {})
{
    for (int i = 0; i < residues; ++i)
        table[static_cast<std::size_t>(first_slot + i)] = {elsewhere, elsewhere, elsewhere};
    auto& t = table;
    const auto at = [&](int slot) -> residue_slot& { return t[static_cast<std::size_t>(slot)]; };
    for (int i = 0; i < 3; ++i)
        at(first_slot + i) = {start, start, start};
    at(first_slot + 3).n = start;
    const int last = first_slot + residues - 1;
    at(last - 3).c = end;
    for (int i = 0; i < 3; ++i)
        at(last - i) = {end, end, end};
}

struct result {
    float angle;
    float distance;
};

result measure(const backbone_table& table, int last_slot_1, int last_slot_2)
{
    result r{};
    calc_ends(table, last_slot_1, last_slot_2, r.angle, r.distance);
    return r;
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

} // namespace

TEST(CalcEnds, WorkedExampleIsExact)
{
    backbone_table table{};
    place_helix(table, 0, 7, {0, 0, -5}, {0, 0, 5}, {77, 77, 77});
    place_helix(table, 100, 7, {6, -5, 8}, {6, 5, 8}, {-3, 12, 40});
    const result r = measure(table, 6, 106);
    EXPECT_EQ(r.angle, 90.0f);
    EXPECT_EQ(r.distance, 10.0f);
    EXPECT_EQ(fixed_3(r.angle), "  90.000");
    EXPECT_EQ(fixed_3(r.distance), "  10.000");
}

TEST(CalcEnds, FourResidueHelicesShareAtoms)
{
    // Four residues: the start group is N, CA, C of slots 0 to 2 and N of
    // slot 3; the end group is C of slot 0 and slots 1 to 3. Only CA and C
    // of slot 3 against N and CA of slot 0 tell the two apart.
    backbone_table table{};
    for (int slot : {0, 1, 2, 3, 100, 101, 102, 103})
        table[static_cast<std::size_t>(slot)] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    table[0].n = {1, 1, -9};
    table[0].ca = {1, 1, -9};
    table[3].ca = {1, 1, 11};
    table[3].c = {1, 1, 11};
    table[100].n = {-9, 1, 1};
    table[100].ca = {-9, 1, 1};
    table[103].ca = {11, 1, 1};
    table[103].c = {11, 1, 1};
    const result r = measure(table, 3, 103);
    EXPECT_EQ(fixed_3(r.angle), "  90.000");
    EXPECT_EQ(fixed_3(r.distance), "   0.000");
}

TEST(CalcEnds, ParallelAndAntiparallelAxesGiveZeroAnd180)
{
    // Identical axis vectors whose rounded lengths put the cosine above 1;
    // reversing one gives 180, not a folded angle.
    const vec3 a{-8.298f, 49.719f, 22.033f};
    const vec3 b{43.256f, -49.989f, -37.188f};
    backbone_table table{};
    place_helix(table, 0, 9, a, b);
    const helix_axis axis = axis_of_helix(table, 0, 8);
    const vec3 v{axis.end.x - axis.start.x, axis.end.y - axis.start.y, axis.end.z - axis.start.z};
    const float length = length_of(v);
    ASSERT_GT(((v.x * v.x + v.y * v.y) + v.z * v.z) / (length * length), 1.0f);

    place_helix(table, 100, 9, a, b);
    EXPECT_EQ(measure(table, 8, 108).angle, 0.0f);
    place_helix(table, 100, 9, b, a);
    EXPECT_EQ(measure(table, 8, 108).angle, 180.0f);
}

TEST(CalcEnds, AtomsOutsideTheGroupsTakeNoPart)
{
    backbone_table table{};
    place_helix(table, 0, 12, {1.5f, -2.25f, 3.0f}, {9.0f, 4.5f, 30.125f});
    place_helix(table, 100, 10, {-7.0f, 2.0f, 1.0f}, {3.0f, 8.0f, -14.0f});
    const result before = measure(table, 11, 109);
    table[3].ca = {1000, 1000, 1000};
    table[3].c = {1000, 1000, 1000};
    table[6] = {{-500, 3, 3}, {-500, 3, 3}, {-500, 3, 3}};
    table[8].n = {1000, 1000, 1000};
    table[8].ca = {1000, 1000, 1000};
    table[150] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    const result after = measure(table, 11, 109);
    EXPECT_EQ(bits(after.angle), bits(before.angle));
    EXPECT_EQ(bits(after.distance), bits(before.distance));
}

TEST(CalcEnds, ExchangingTheHelicesKeepsTheAngle)
{
    backbone_table table{};
    place_helix(table, 0, 8, {-46.06f, -35.892f, -18.289f}, {-32.854f, -14.321f, 20.357f});
    place_helix(table, 100, 8, {45.618f, 31.225f, 41.699f}, {13.886f, 8.435f, -45.823f});
    backbone_table exchanged{};
    place_helix(exchanged, 0, 8, {45.618f, 31.225f, 41.699f}, {13.886f, 8.435f, -45.823f});
    place_helix(exchanged, 100, 8, {-46.06f, -35.892f, -18.289f}, {-32.854f, -14.321f, 20.357f});
    EXPECT_EQ(bits(measure(table, 7, 107).angle), bits(measure(exchanged, 7, 107).angle));
}

// Structures whose printed third decimal changes when the single-precision
// steps are fused (FMA) or reordered. The expected bits come from an
// independent computation that rounds each operation to single precision.
TEST(CalcEnds, EveryStepRoundedOnItsOwn)
{
    struct {
        vec3 start_1, end_1, start_2, end_2;
        std::uint32_t angle_bits, distance_bits;
        const char* angle_text;
        const char* distance_text;
    } cases[] = {
        // A fused multiply-add in the dot product prints 165.878.
        {{-46.060f, -35.892f, -18.289f}, {-32.854f, -14.321f, 20.357f},
         {45.618f, 31.225f, 41.699f}, {13.886f, 8.435f, -45.823f},
         0x4325e0e7, 0x42a526cd, " 165.879", "  82.576"},
        // Forming the two midpoints first prints 81.540.
        {{49.709f, 30.030f, 37.110f}, {43.198f, -39.725f, 25.350f},
         {-42.045f, 37.831f, -15.475f}, {-4.988f, -1.118f, 8.232f},
         0x4268f8cf, 0x42a314bd, "  58.243", "  81.541"},
        // A fused multiply-add in the distance's squared length prints 67.713.
        {{15.732f, 12.093f, 33.394f}, {8.335f, 24.179f, 38.397f},
         {-46.071f, 20.837f, -27.651f}, {40.917f, 0.741f, -31.976f},
         0x430487c0, 0x42876d50, " 132.530", "  67.714"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle_text);
        backbone_table table{};
        place_helix(table, 0, 8, c.start_1, c.end_1);
        place_helix(table, 100, 8, c.start_2, c.end_2);
        const result r = measure(table, 7, 107);
        EXPECT_EQ(bits(r.angle), c.angle_bits);
        EXPECT_EQ(bits(r.distance), c.distance_bits);
        EXPECT_EQ(fixed_3(r.angle), c.angle_text);
        EXPECT_EQ(fixed_3(r.distance), c.distance_text);
    }
}
