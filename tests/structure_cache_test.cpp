/*
 * Tests structure_cache against direct reads through read_helices. A read through the cache must
 * fill the same backbone_table, last slots and helix readings as opening and reading the file
 * fresh. file_reads and loads count how often the file is actually read and how often its records
 * are kept. Other tests check that rewriting, renaming over the name and removing a file between
 * entries are all noticed. Tests that expect records to be kept call let_file_age before the first
 * read.
 */
#include "line_reader.h"
#include "structure_cache.h"
#include "test_support.h"
#include "tiltpair.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds everything one read fills. Both the fresh and the cached reading start from the same table
// (mark_never_read) and the same slot values, so parts a read leaves alone compare equal. The
// table is compared byte for byte with memcmp, but each helix reading only by end and overlapped.
struct reading {
    backbone_table table;
    int last_slot_1 = -5;
    int last_slot_2 = -5;
    helix_readings readings;

    reading() { mark_never_read(table); }
    bool operator==(const reading& other) const
    {
        const auto same = [](const helix_reading& a, const helix_reading& b) {
            return a.end == b.end && a.overlapped == b.overlapped;
        };
        return last_slot_1 == other.last_slot_1 && last_slot_2 == other.last_slot_2 &&
               std::memcmp(&table, &other.table, sizeof table) == 0 &&
               same(readings.helix_1, other.readings.helix_1) && same(readings.helix_2, other.readings.helix_2);
    }
};

// The reference: opens the file itself and reads it directly, without any cache.
reading fresh_read(const helix_labels& labels, std::string_view chain, const std::string& file)
{
    reading r;
    const file_descriptor fd = open_for_reading(file);
    read_helices(fd.get(), labels, chain, r.table, r.last_slot_1, r.last_slot_2, r.readings);
    return r;
}

// Goes through the cache, which may read the file or serve records it kept from an earlier entry.
reading cached_read(structure_cache& cache, const helix_labels& labels, std::string_view chain,
                    const std::string& file)
{
    reading r;
    cache.read(labels, chain, file, r.table, r.last_slot_1, r.last_slot_2, r.readings);
    return r;
}

// The residue labels of a PDB file's atom records, in file order.
std::vector<std::string> labels_in(const std::string& file)
{
    std::vector<std::string> labels;
    const std::string text = read_file(file);
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        // Columns 23 to 27 hold the residue number and insertion code, so "  12A" trims to "12A".
        // Only ATOM lines long enough to hold those columns count. A repeated label right after
        // itself is dropped, so each residue appears once per run of atoms.
        if (line.rfind("ATOM", 0) == 0 && line.size() > 27) {
            std::string label = line.substr(22, 5);
            label.erase(0, label.find_first_not_of(' '));
            label.erase(label.find_last_not_of(' ') + 1);
            if (labels.empty() || labels.back() != label)
                labels.push_back(label);
        }
        begin = end + 1;
    }
    return labels;
}

// Waits until the clock's second has moved past the file's last change, so
// that the cache may keep what it reads of it.
void let_file_age()
{
    // 1100 ms is more than one second, so the clock's second has certainly moved past the file's
    // last change.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

} // namespace

// Entries on one kept file give exactly what a fresh read of the file gives,
// for helices in any order, any chain argument and labels that are absent.
TEST(StructureCache, GivesWhatAFreshReadGives)
{
    // The fixed seed makes every run repeatable. One cache serves all files and requests, so
    // records kept for one file must never answer for another. Among the chains are "!", an empty
    // chain, a blank, and chains of two characters.
    std::mt19937 random(7);
    const std::vector<std::string> files = {
        example("1hel.pdb"), example("1dpx.pdb"), fixture("two_chains.pdb"),
        fixture("insertion_codes.pdb"), fixture("long_helix.pdb"), fixture("missing_c.pdb"),
        fixture("short_lines.pdb"), fixture("crlf.pdb"), fixture("unreadable_numbers.pdb"),
        fixture("hetatm.pdb"), fixture("altloc.pdb"), fixture("bpti.pdb")};
    const char* chains[] = {"!", "A", "B", "I", " ", "AB", "", "B!"};
    structure_cache cache;
    for (const std::string& file : files) {
        std::vector<std::string> labels = labels_in(file);
        // An extra label that the code treats as absent from the structure, so requests with
        // missing helices are tested too.
        labels.push_back("999");
        for (int i = 0; i < 300; ++i) {
            std::vector<std::string> picked(4);
            if (i % 3 == 0) {
                for (auto& p : picked)
                    p = labels[random() % labels.size()];
            } else {
                // Two helices in file order, mostly of four residues or more.
                std::vector<std::size_t> at(4);
                for (auto& a : at)
                    a = random() % labels.size();
                // Sorting the four indices keeps helix 1 before helix 2 in file order. Every third
                // request skips this and takes labels in any order.
                std::sort(at.begin(), at.end());
                for (int k = 0; k < 4; ++k)
                    picked[static_cast<std::size_t>(k)] = labels[at[static_cast<std::size_t>(k)]];
            }
            const helix_labels request{picked[0], picked[1], picked[2], picked[3]};
            const char* chain = chains[random() % std::size(chains)];
            ASSERT_TRUE(cached_read(cache, request, chain, file) == fresh_read(request, chain, file))
                << file << " " << picked[0] << " " << picked[1] << " " << picked[2] << " " << picked[3]
                << " chain '" << chain << "'";
        }
    }
}

TEST(StructureCache, ReadsAnUnchangedFileTwiceAtMost)
{
    scratch_dir dir;
    const std::string file = dir.path("one.pdb");
    write_file(file, read_file(fixture("one_chain.pdb")));
    let_file_age();
    structure_cache cache;
    const helix_labels labels{"2", "7", "11", "18"};
    for (int i = 0; i < 5; ++i)
        cached_read(cache, labels, "A", file);
    // After the first two reads, the three repeated reads and this request with other labels and
    // chain "!" are served from kept records, so the counts below do not grow.
    cached_read(cache, {"3", "8", "12", "19"}, "!", file);
    // Read as single-structure mode reads it, then kept at the second entry.
    EXPECT_EQ(cache.file_reads(), 2u);
    EXPECT_EQ(cache.loads(), 1u);
}

TEST(StructureCache, FilesNamedOnceAreNotKept)
{
    structure_cache cache;
    const helix_labels labels{"2", "7", "11", "18"};
    // one_chain.pdb is named twice, but with another file between the two entries. It is still
    // neither kept nor loaded, so four entries make four file reads.
    for (const char* name : {"one_chain.pdb", "crlf.pdb", "one_chain.pdb", "short_lines.pdb"})
        cached_read(cache, labels, "A", fixture(name));
    EXPECT_EQ(cache.file_reads(), 4u);
    EXPECT_EQ(cache.loads(), 0u);
}

TEST(StructureCache, SeesAFileChangedBetweenEntries)
{
    scratch_dir dir;
    const std::string file = dir.path("one.pdb");
    const std::string original = read_file(fixture("one_chain.pdb"));
    write_file(file, original);
    let_file_age();
    structure_cache cache;
    const helix_labels labels{"2", "7", "11", "18"};
    // The first read reads the file and the second loads it (loads 1). The third must match the
    // second without a new file read, which is why file_reads stays at 2.
    cached_read(cache, labels, "A", file);
    const reading before = cached_read(cache, labels, "A", file);
    ASSERT_EQ(cache.loads(), 1u);
    EXPECT_TRUE(cached_read(cache, labels, "A", file) == before);
    ASSERT_EQ(cache.file_reads(), 2u);

    // Same size, same inode, other coordinates: rewritten in place.
    std::string changed = original;
    // Changing "   0.600" to "   9.600" keeps the byte count, so the size stays the same and only
    // the contents differ.
    for (std::size_t at = changed.find("   0.600"); at != std::string::npos; at = changed.find("   0.600", at))
        changed.replace(at, 8, "   9.600");
    ASSERT_NE(changed, original);
    write_file(file, changed);
    const reading after = cached_read(cache, labels, "A", file);
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == fresh_read(labels, "A", file));
    // Changed a moment ago, it is kept for one entry at a time only.
    EXPECT_TRUE(cached_read(cache, labels, "A", file) == after);
    // Only the first match changes, again at the same size, and within the same second as the
    // previous write. The cache must still see the change.
    changed.replace(changed.find("   9.600"), 8, "   5.600");
    write_file(file, changed);
    EXPECT_TRUE(cached_read(cache, labels, "A", file) == fresh_read(labels, "A", file));

    // Replaced by another file under the same name.
    write_file(dir.path("other.pdb"), read_file(fixture("two_chains.pdb")));
    // rename puts another file under the same path. Chain B is read so that the answer depends on
    // the new contents.
    ASSERT_EQ(std::rename(dir.path("other.pdb").c_str(), file.c_str()), 0);
    EXPECT_TRUE(cached_read(cache, labels, "B", file) == fresh_read(labels, "B", file));
    EXPECT_TRUE(cached_read(cache, labels, "B", file) == fresh_read(labels, "B", file));
}

// The first two reads come right after writing. Once the file is removed, the cache returns a
// failure with cant_open set instead of answering from records.
TEST(StructureCache, FileRemovedBetweenEntriesCannotBeOpened)
{
    scratch_dir dir;
    const std::string file = dir.path("one.pdb");
    write_file(file, read_file(fixture("one_chain.pdb")));
    structure_cache cache;
    const helix_labels labels{"2", "7", "11", "18"};
    cached_read(cache, labels, "A", file);
    cached_read(cache, labels, "A", file);
    std::remove(file.c_str());
    reading r;
    const auto failure = cache.read(labels, "A", file, r.table, r.last_slot_1, r.last_slot_2, r.readings);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->cant_open);
}
