// The four kinds of structure file (PDB and mmCIF, plain and gzip) read end
// to end, the mmCIF token shapes, and the failures of a file that cannot be
// read to where its reading ends.
#include "byte_source.h"
#include "cif_reader.h"
#include "line_reader.h"
#include "test_support.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// `text` as one gzip member.
std::string gzipped(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Every helix pair of lysozyme's HELIX records, as list entries without a path.
const std::vector<std::string> lysozyme_pairs = {
    "4 16 25 34 A",   "4 16 79 84 A",    "4 16 88 100 A",   "25 34 88 100 A",
    "79 84 109 114",  "88 100 120 124 A", "104 108 109 114 A", "4 16 120 124",
};

// The path of each of the four kinds of one structure, made in `dir`.
std::vector<std::string> four_kinds(const scratch_dir& dir, const std::string& pdb, const std::string& cif)
{
    write_file(dir.path("s.pdb.gz"), gzipped(read_file(pdb)));
    // The mmCIF file as two gzip members.
    const std::string text = read_file(cif);
    const std::size_t half = text.size() / 2;
    write_file(dir.path("s.cif.gz"), gzipped(text.substr(0, half)) + gzipped(text.substr(half)));
    return {pdb, dir.path("s.pdb.gz"), cif, dir.path("s.cif.gz")};
}

std::string without_paths(std::string text, const std::string& path)
{
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
        text.replace(at, path.size(), "FILE");
    return text;
}

} // namespace

// Lysozyme as PDB, gzipped PDB, mmCIF written by gemmi (no group_PDB, no
// auth_atom_id: the fallbacks) and gzipped mmCIF of two members: the same
// output in both modes, messages included.
TEST(StructureKinds, SameEntryInEveryKindGivesTheSameOutput)
{
    scratch_dir dir;
    const std::vector<std::string> paths = four_kinds(dir, example("1hel.pdb"), fixture("1hel_gemmi.cif"));
    std::vector<std::string> pairs = lysozyme_pairs;
    pairs.push_back("4 16 500 510 A");  // not found
    pairs.push_back("4 16 25 34 B");   // no chain B
    for (const std::string& pair : pairs) {
        std::vector<std::string> arguments{"-f", "FILE"};
        for (std::size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 1) {
            next = pair.find(' ', at);
            arguments.push_back(pair.substr(at, next - at));
        }
        SCOPED_TRACE(command_line("tiltpair", arguments));
        std::string first_output;
        for (std::size_t kind = 0; kind < paths.size(); ++kind) {
            arguments[1] = paths[kind];
            const program_run run = run_tiltpair(arguments);
            const std::string output = without_paths(run.output, paths[kind]);
            if (kind == 0)
                first_output = output;
            EXPECT_EQ(output, first_output) << paths[kind];
            EXPECT_NE(run.output.find(pair.find("500") != std::string::npos || pair.back() == 'B' ? "helix" : "Angle"),
                      std::string::npos);
        }
    }

    // One list over all four, each named twice so that its records are kept.
    std::string list;
    for (const std::string& path : paths)
        for (int twice = 0; twice < 2; ++twice)
            for (const std::string& pair : lysozyme_pairs)
                list += path + " " + pair + "\n";
    write_file(dir.path("pairs.txt"), list);
    const program_run run = run_tiltpair({"-l", dir.path("pairs.txt"), dir.path("results.txt")});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    const std::string results = read_file(dir.path("results.txt"));
    const std::size_t per_kind = results.size() / paths.size();
    std::vector<std::string> blocks;
    std::size_t at = 0;
    for (const std::string& path : paths) {
        std::string part;
        for (std::size_t entry = 0; entry < 2 * lysozyme_pairs.size(); ++entry) {
            const std::size_t end = results.find("\n\n", at) + 2;
            part += results.substr(at, end - at);
            at = end;
        }
        blocks.push_back(without_paths(part, path));
    }
    static_cast<void>(per_kind);
    for (const std::string& part : blocks)
        EXPECT_EQ(part, blocks[0]);
}

// The PDB and mmCIF files of one entry as the archive writes them.
TEST(StructureKinds, ArchiveFilesOfOneEntryAgree)
{
    scratch_dir dir;
    const std::vector<std::string> paths = four_kinds(dir, fixture("1ubq.pdb"), fixture("1ubq.cif"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const program_run run = run_tiltpair({"-f", path, "23", "34", "56", "59", "A"});
        EXPECT_EQ(run.output, "\nTo print results in a file please use filelist -1 option.\n\n"
                              "Angle is  118.761 degrees\nDistance between midpoints is   16.488 angstroms\n\n");
        EXPECT_EQ(run.status, 0);
    }
}

namespace {

// The rows of the category `_t` with items a and b, as "a|b" per row with
// "?" for no value and "-" for an item the category lacks; "FAILED: ..." last
// at a failure.
std::vector<std::string> rows_of(const std::string& document)
{
    scratch_dir dir;
    write_file(dir.path("d.cif"), document);
    const file_descriptor file = open_for_reading(dir.path("d.cif"));
    line_reader lines(file.get());
    std::string_view first;
    lines.next(first);
    cif_category_reader reader(lines, "_T", {"A", "b"});
    reader.begin_with(first);
    std::vector<std::string> rows;
    const auto shown = [](const cif_value& v) {
        return !v.present ? "-" : v.is_null() ? "?" : std::string(v.text);
    };
    while (reader.next_row())
        rows.push_back(shown(reader.value(0)) + "|" + shown(reader.value(1)));
    if (const read_failure* failure = reader.failure())
        rows.push_back("FAILED: " + failure->reason);
    return rows;
}

} // namespace

TEST(CifReader, TokenShapes)
{
    using rows = std::vector<std::string>;
    struct {
        const char* name;
        std::string document;
        rows expected;
    } cases[] = {
        {"loop", "data_x\nloop_\n_t.a\n_t.b\n1 2\n3 4\n", {"1|2", "3|4"}},
        {"tag case and order", "DATA_x\nLOOP_\n_T.B\n_t.A\n1 2\n", {"2|1"}},
        {"missing item", "data_x\nloop_\n_t.a\n_t.c\n1 2\n", {"1|-"}},
        {"row over lines", "data_x\nloop_\n_t.a\n_t.b\n1\n2 3\n4\n", {"1|2", "3|4"}},
        {"several rows on a line", "data_x\nloop_\n_t.a\n_t.b\n1 2 3 4\n", {"1|2", "3|4"}},
        // A line of blanks after a line of another shape is no row (found by fuzzing).
        {"blank line after another shape", "data_x\nloop_\n_t.a\n_t.b\n1 2 3 4\n   \n5 6\n",
         {"1|2", "3|4", "5|6"}},
        {"quotes", "data_x\nloop_\n_t.a\n_t.b\n'a b' \"c d\"\n'it's' \"O5'\"\n",
         {"a b|c d", "it's|O5'"}},
        {"quote not followed by space", "data_x\nloop_\n_t.a\n_t.b\n'a'b' x\n", {"a'b|x"}},
        {"quoted ? is a value", "data_x\nloop_\n_t.a\n_t.b\n'?' ?\n. '.'\n", {"?|?", "?|."}},
        {"text field", "data_x\nloop_\n_t.a\n_t.b\n;first\nsecond\n;\nz\n", {"first\nsecond|z"}},
        {"comments", "# top\ndata_x # c\nloop_ # c\n_t.a\n_t.b\n1 # 2\n3 a#b x\n", {"1|3", "a#b|x"}},
        {"hash inside a value", "data_x\nloop_\n_t.a\n_t.b\na#b 'c #d'\n", {"a#b|c #d"}},
        {"other categories around", "data_x\n_u.q 'x y'\nloop_\n_v.a\n_v.b\n1 2\n;t\n;\n3\n"
                                    "loop_\n_t.a\n_t.b\n5 6\nloop_\n_w.a\n7\n", {"5|6"}},
        {"category as pairs", "data_x\n_t.b 2\n_T.A\n;one\n;\n_u.z 3\n", {"one|2"}},
        {"first data block only", "data_x\n_u.a 1\ndata_y\nloop_\n_t.a\n_t.b\n1 2\n", {}},
        {"CR LF lines", "data_x\r\nloop_\r\n_t.a\r\n_t.b\r\n;x\r\n;\r\n2\r\n", {"x|2"}},
        {"unterminated quote", "data_x\nloop_\n_t.a\n_t.b\n'abc 1\n",
         {"FAILED: line 5: quoted value not closed on its line"}},
        {"unterminated text field", "data_x\nloop_\n_t.a\n_t.b\n1 2\n3\n;abc\n",
         {"1|2", "FAILED: line 7: text field not closed by a line beginning with ';'"}},
        {"loop ends within a row", "data_x\nloop_\n_t.a\n_t.b\n1 2\n3\n",
         {"1|2", "FAILED: line 6: loop ends within a row"}},
        {"tag without value", "data_x\n_u.a\n", {"FAILED: line 2: tag _u.a without a value"}},
        // A carriage return inside a line separates values as a blank does.
        {"carriage return inside a line", "data_x\nloop_\n_t.a\n_t.b\n1  2\n3\r 4\n", {"1|2", "3|4"}},
        // Lines of aligned columns longer than 64 bytes, a value across the
        // 64th byte, and a row of the same column starts but other ends.
        {"long aligned lines", "data_x\nloop_\n_t.a\n_t.b\n" + std::string(60, 'a') + " " + std::string(9, 'b') +
                                   "\n" + std::string(58, 'c') + "   d\n",
         {std::string(60, 'a') + "|" + std::string(9, 'b'), std::string(58, 'c') + "|d"}},
        // Lines after rows whose words start where theirs do, or some of
        // them (the first row of a loop is read value by value, the second
        // sets the places that the third is checked against): the quote,
        // keyword or text field still counts, and a line of fewer or more
        // words is no row of its own.
        {"quote where a value started", "data_x\nloop_\n_t.a\n_t.b\naaa bb\nccc dd\n'x' y\n",
         {"aaa|bb", "ccc|dd", "x|y"}},
        {"keyword where a value started", "data_x\nloop_\n_t.a\n_t.b\naaaaa b\nccccc d\ndata_ b\n",
         {"aaaaa|b", "ccccc|d"}},
        {"text field where a value started", "data_x\nloop_\n_t.a\n_t.b\na  b\nc  d\n;x b\n;\nz\n",
         {"a|b", "c|d", "x b|z"}},
        {"fewer words than the rows before", "data_x\nloop_\n_t.a\n_t.b\n_t.c\na b c\nc d e\nd e\nf\n",
         {"a|b", "c|d", "d|e"}},
        {"fewer words, all in the first 64 bytes of rows longer",
         "data_x\nloop_\n_t.a\n_t.b\na" + std::string(70, ' ') + "b\nc" + std::string(70, ' ') + "d\ne\nf\n",
         {"a|b", "c|d", "e|f"}},
        {"more words than the rows before", "data_x\nloop_\n_t.a\n_t.b\na b\nc d\ne f g h\n",
         {"a|b", "c|d", "e|f", "g|h"}},
    };
    // Every way of scanning a line gives the same rows.
    for (const line_scan scan : {line_scan::bytes, line_scan::sse2, line_scan::avx2, line_scan::avx512}) {
        if (!choose_line_scan(scan))
            continue;
        SCOPED_TRACE(static_cast<int>(scan));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(rows_of(c.document), c.expected);
        }
    }
    EXPECT_TRUE(choose_line_scan(widest_line_scan()));
}

// mmCIF rows as records: "X, else Y", ? and . never replaced, HETATM rows
// out, multi-character chains, insertion codes, unreadable coordinates.
TEST(StructureKinds, MmcifItemsAndFallbacks)
{
    scratch_dir dir;
    std::string rows;
    const char* atoms[] = {"N", "CA", "C"};
    for (int residue = 1; residue <= 8; ++residue)
        for (int a = 0; a < 3; ++a)
            rows += std::string("ATOM ") + atoms[a] + " AA " + std::to_string(residue + 10) + " " +
                    (residue == 4 ? "X" : "?") + " " + std::to_string(residue * 1.5 + a) + " " +
                    std::to_string(residue % 2 == 0 ? 1.0 : -1.0) + " " + std::to_string(a * 0.7) + "\n";
    const std::string header = "data_t\nloop_\n_atom_site.group_PDB\n_atom_site.label_atom_id\n"
                               "_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n"
                               "_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
                               "_atom_site.Cartn_z\n";
    write_file(dir.path("t.cif"), header + rows);
    struct {
        std::vector<std::string> arguments;
        std::string output_begin;
    } cases[] = {
        {{"11", "14X", "15", "18", "AA"}, "\nTo print results"},
        {{"11", "14X", "15", "18"}, "\nTo print results"},
        {{"11", "14", "15", "18", "AA"}, "tiltpair: helix 1 (11 to 14) in"},  // 14X is not 14: overlaps
        {{"11", "14X", "15", "18", "A"}, "tiltpair: helix 1 (11 to 14X) not found"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"-f", dir.path("t.cif")};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(command_line("tiltpair", arguments));
        const program_run run = run_tiltpair(arguments);
        EXPECT_EQ(run.output.substr(0, c.output_begin.size()), c.output_begin) << run.output;
    }
    // The same rows as HETATM, with a ? label, or with a coordinate that is
    // not wholly a number take no part.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"ATOM N AA 12", "HETATM N AA 12"},
                                   {"ATOM N AA 12", "ATOM N AA ?"},
                                   {"ATOM N AA 12 ? 3.000000", "ATOM N AA 12 ? 3.0x"}}) {
        std::string changed = rows;
        changed.replace(changed.find(from), from.size(), to);
        write_file(dir.path("u.cif"), header + changed);
        SCOPED_TRACE(to);
        const program_run run = run_tiltpair({"-f", dir.path("u.cif"), "11", "14X", "15", "18"});
        EXPECT_NE(run.output.find("lacks backbone atoms"), std::string::npos) << run.output;
    }
}

// Each way a file can fail to be read, in both modes: the message, status 1,
// the blocks of earlier entries kept, and no summary.
TEST(StructureKinds, UnreadableFilesAreFailures)
{
    scratch_dir dir;
    const std::string cif = read_file(fixture("1hel_gemmi.cif"));
    const std::string gz = gzipped(read_file(example("1hel.pdb")));
    std::string damaged = gz;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // Within the _atom_site loop, a few hundred rows in.
    const std::size_t atoms = cif.find('\n', cif.find("_atom_site.pdbx_PDB_model_num") + 20000);
    struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"truncated.pdb.gz", gz.substr(0, gz.size() / 2), "compressed data ends early"},
        {"damaged.pdb.gz", damaged, "damaged compressed data"},
        {"garbage-after.pdb.gz", gz + "garbage", "damaged compressed data"},
        {"quote.cif", cif.substr(0, atoms) + "\n'N 1 2\n", "quoted value not closed on its line"},
        {"text.cif", cif.substr(0, atoms) + "\n;N\n", "text field not closed"},
        {"long-line.pdb", read_file(example("1hel.pdb")).substr(0, 3000) + std::string(1100000, 'x'),
         "is longer than 1 MiB"},
    };
    const std::string good = example("1hel.pdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(c.name);
        write_file(path, c.bytes);
        // Helix 2 is nowhere: the reading needs the whole file.
        const program_run single = run_tiltpair({"-f", path, "4", "16", "500", "510"});
        const std::string begin = "tiltpair: can't read file " + path + ": ";
        EXPECT_EQ(single.output.substr(0, begin.size()), begin) << single.output;
        EXPECT_NE(single.output.find(c.reason), std::string::npos) << single.output;
        EXPECT_EQ(single.output.substr(single.output.size() - 10), "\nExiting.\n");
        EXPECT_EQ(single.status, 1);

        const std::string results = dir.path(std::string(c.name) + ".results");
        write_file(dir.path("list"), good + " 4 16 25 34 A\n" + path + " 4 16 500 510\n" + good +
                                         " 4 16 25 34 A\n");
        const program_run list = run_tiltpair({"-l", dir.path("list"), results});
        EXPECT_EQ(list.output, single.output);
        EXPECT_EQ(list.status, 1);
        EXPECT_EQ(read_file(results), "File " + good + ": 4 16 25 34 A\nAngle  126.855   Distance   10.109\n\n");
    }
}

// A kept damaged file serves the entries whose helices close before the
// damage, and fails those that need records past it, as reading it would.
TEST(StructureKinds, KeptRecordsOfADamagedFile)
{
    scratch_dir dir;
    const std::string pdb = read_file(example("1hel.pdb"));
    const std::string path = dir.path("cut.pdb.gz");
    const std::string gz = gzipped(pdb);
    write_file(path, gz.substr(0, gz.size() * 3 / 5));
    std::string list;
    for (int twice = 0; twice < 2; ++twice)
        list += path + " 4 16 25 34 A\n" + path + " 4 16 120 124 A\n";
    write_file(dir.path("list"), list);
    const program_run run = run_tiltpair({"-l", dir.path("list"), dir.path("results")});
    EXPECT_EQ(run.output, "tiltpair: can't read file " + path + ": compressed data ends early\nExiting.\n");
    EXPECT_EQ(read_file(dir.path("results")),
              "File " + path + ": 4 16 25 34 A\nAngle  126.855   Distance   10.109\n\n");
    // Named again before the entry that fails: kept records, same outcome.
    write_file(dir.path("list2"), path + " 4 16 25 34 A\n" + path + " 4 16 25 34 A\n" + path +
                                      " 4 16 120 124 A\n");
    const program_run kept = run_tiltpair({"-l", dir.path("list2"), dir.path("results2")});
    EXPECT_EQ(kept.output, run.output);
    EXPECT_EQ(kept.status, 1);
}

// Files that are not regular files: read once (a named pipe), or endless
// without a line feed (/dev/zero).
TEST(StructureKinds, PipesAndEndlessFiles)
{
    scratch_dir dir;
    const std::string fifo = dir.path("pipe.pdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const std::string text = read_file(example("1hel.pdb"));
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        for (std::size_t done = 0; fd >= 0 && done < text.size();) {
            const ssize_t got = ::write(fd, text.data() + done, text.size() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::_exit(0);
    }
    const program_run run = run_tiltpair({"-f", fifo, "4", "16", "25", "34", "A"});
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_NE(run.output.find("Angle is  126.855 degrees"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0);

    const program_run zero = run_tiltpair({"-f", "/dev/zero", "4", "16", "25", "34"});
    EXPECT_EQ(zero.output, "tiltpair: can't read file /dev/zero: line 1 is longer than 1 MiB\nExiting.\n");
    EXPECT_EQ(zero.status, 1);
}

namespace {

// The lines of `text` as a line reader hands them out.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> lines_read(const std::string& path, bool through_kind_test, std::string& failure)
{
    const file_descriptor file = open_for_reading(path);
    const auto bytes = through_kind_test ? open_decompressed(file.get()) : open_plain(file.get());
    line_reader lines(*bytes);
    std::vector<std::string> read;
    std::string_view line;
    while (lines.next(line))
        read.emplace_back(line);
    failure = lines.failure() != nullptr ? lines.failure()->reason : "";
    return read;
}

// 1hel's ATOM records as the rows of an mmCIF _atom_site loop, each of them
// also `copies` times in chain Z before them.
std::string as_mmcif(const std::string& pdb, int copies)
{
    std::string rows;
    std::string filler;
    for (const std::string& line : lines_of(pdb)) {
        if (line.rfind("ATOM  ", 0) != 0)
            continue;
        const auto field = [&](std::size_t from, std::size_t length) {
            std::string value = line.substr(from, length);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            return value.empty() ? std::string("?") : value;
        };
        const std::string rest = field(12, 4) + " " + field(22, 4) + " " + field(26, 1) + " " + field(30, 8) + " " +
                                 field(38, 8) + " " + field(46, 8) + "\n";
        rows += "ATOM " + field(21, 1) + " " + rest;
        filler += "ATOM Z " + rest;
    }
    std::string text = "data_big\nloop_\n_atom_site.group_PDB\n_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n"
                       "_atom_site.auth_seq_id\n_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n"
                       "_atom_site.Cartn_y\n_atom_site.Cartn_z\n";
    for (int i = 0; i < copies; ++i)
        text += filler;
    return text + rows;
}

// Short lines of any length up to `at`, the last one ending right there.
void add_lines_up_to(std::string& text, std::size_t at)
{
    const std::string row(79, 'x');
    while (text.size() + 100 < at)
        text += row.substr(0, 20 + text.size() % 60) + "\n";
    text += std::string(at - text.size() - 1, 'y') + "\n";
}

} // namespace

// Files large enough to be read through mapped windows: every line comes
// out as it is in the file, lines across the ends of windows included (the
// longest line there may be, beginning where the next window does, too),
// and across the end of the last window, after which the rest is read; a
// line over 1 MiB is a failure at its number, and structures read as
// small files do.
TEST(StructureKinds, LargeFilesReadThroughWindows)
{
    scratch_dir dir;
    const std::size_t window = mapped_window_size;
    const std::size_t stride = mapped_window_stride;
    const std::size_t longest = line_reader::max_line_length;
    // A window hands out its bytes up to some way before its end: each of
    // these lines reaches well across that place.
    std::string text;
    add_lines_up_to(text, window - 70'000);
    text += std::string(longest / 2, 'L') + "\n";
    // The longest line there may be, beginning where the third window
    // does: the unread end of the second window can be all of it.
    add_lines_up_to(text, 2 * stride);
    text += std::string(longest, 'M') + "\n";
    add_lines_up_to(text, 2 * stride + window - 200'000);
    text += "\r\n\n" + std::string(300'000, 'N') + "\r\n";
    // Across the end of the last window, after which the rest is read.
    add_lines_up_to(text, 3 * stride + window - 200'000);
    text += std::string(300'000, 'P') + "\n";
    add_lines_up_to(text, 3 * stride + window + 200'000);
    text += "last line without a line feed";
    write_file(dir.path("lines.txt"), text);
    for (const bool through_kind_test : {false, true}) {
        std::string failure;
        EXPECT_EQ(lines_read(dir.path("lines.txt"), through_kind_test, failure), lines_of(text));
        EXPECT_EQ(failure, "");
    }
    {
        // Read by copying, in pieces that do not fit the windows.
        const file_descriptor file = open_for_reading(dir.path("lines.txt"));
        const auto bytes = open_plain(file.get());
        std::string copied;
        std::vector<char> piece(300'007);
        while (const std::size_t got = bytes->read(piece.data(), piece.size()))
            copied.append(piece.data(), got);
        EXPECT_EQ(copied, text);
        EXPECT_EQ(bytes->failure(), nullptr);
    }

    // One byte more than the longest line: in a window, across the end of
    // one, and in the rest after the last one.
    struct {
        std::size_t at;
        std::size_t more;  // the bytes after that line
    } long_lines[] = {{std::size_t{5} << 20, 2 * window}, {2 * stride, window}, {3 * stride + window - 1000, 0}};
    for (const auto& [at, more] : long_lines) {
        std::string too_long;
        add_lines_up_to(too_long, at);
        const long line = static_cast<long>(lines_of(too_long).size()) + 1;
        too_long += std::string(longest + 1, 'x') + "\n" + text.substr(0, more);
        write_file(dir.path("long.txt"), too_long);
        std::string failure;
        EXPECT_EQ(lines_read(dir.path("long.txt"), false, failure).size(), static_cast<std::size_t>(line - 1));
        EXPECT_EQ(failure, "line " + std::to_string(line) + " is longer than 1 MiB");
    }

    // 1hel at the end of large PDB and mmCIF files: the output of the small file.
    const std::string pdb = read_file(example("1hel.pdb"));
    std::string big_pdb;
    std::string filler;
    for (const std::string& line : lines_of(pdb))
        if (line.rfind("ATOM  ", 0) == 0)
            filler += line.substr(0, 21) + "Z" + line.substr(22) + "\n";
    while (big_pdb.size() < 2 * window)
        big_pdb += filler;
    write_file(dir.path("big.pdb"), big_pdb + pdb);
    write_file(dir.path("big.cif"), as_mmcif(pdb, 600));
    ASSERT_GT(read_file(dir.path("big.cif")).size(), 2 * window);
    for (const std::string& pair : lysozyme_pairs) {
        std::vector<std::string> words;
        for (std::size_t at = 0; at < pair.size();) {
            const std::size_t end = std::min(pair.find(' ', at), pair.size());
            words.push_back(pair.substr(at, end - at));
            at = end + 1;
        }
        const auto run_on = [&](const std::string& path) {
            std::vector<std::string> arguments = {"-f", path};
            arguments.insert(arguments.end(), words.begin(), words.end());
            return without_paths(run_tiltpair(arguments).output, path);
        };
        const std::string expected = run_on(example("1hel.pdb"));
        SCOPED_TRACE(pair);
        EXPECT_EQ(run_on(dir.path("big.pdb")), expected);
        EXPECT_EQ(run_on(dir.path("big.cif")), expected);
    }
}

// A large file made shorter while it is read: the lines before the cut come
// out as they were, the reading ends in a failure that says so, and the
// program is not killed by the signal that reading a page the file no
// longer has raises. That signal, sent for anything else, still kills.
TEST(StructureKinds, FileCutShortWhileRead)
{
    scratch_dir dir;
    std::string text;
    add_lines_up_to(text, 3 * mapped_window_size);
    const std::string path = dir.path("cut.txt");
    write_file(path, text);
    const std::size_t cut = mapped_window_stride + 12'345;
    const std::vector<std::string> all = lines_of(text);
    const std::size_t lines_before_cut = lines_of(text.substr(0, cut)).size() - 1;

    std::vector<std::string> read;
    std::string failure;
    {
        const file_descriptor file = open_for_reading(path);
        const auto bytes = open_plain(file.get());
        line_reader lines(*bytes);
        std::string_view line;
        while (read.size() < 1000 && lines.next(line))
            read.emplace_back(line);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        while (lines.next(line))
            read.emplace_back(line);
        failure = lines.failure() != nullptr ? lines.failure()->reason : "";
    }
    EXPECT_EQ(failure, "the file got shorter while it was read");
    ASSERT_GE(read.size(), lines_before_cut);
    EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + static_cast<long>(lines_before_cut)),
              std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(lines_before_cut)));
    for (std::size_t i = lines_before_cut + 1; i < read.size(); ++i)
        ASSERT_EQ(read[i], "") << "line " << i + 1;

    // (Killed by it, or by the handler there was before, such as a sanitizer's.)
    EXPECT_DEATH(::raise(SIGBUS), "");
}
