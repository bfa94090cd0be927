// tiltpair-pairs: writes a tiltpair list file with every pair of helices that
// the HELIX records of PDB files define.
//
//   tiltpair-pairs [-m min_length] [-c chainID] [-x] pdb_file...
//   tiltpair-pairs -h | --help | --version
//
// The list goes to standard output, messages to standard error. Exit status
// 0, 1 when a file could not be read, 2 for a usage error.
#include "companion.h"
#include "helix_records.h"
#include "line_reader.h"

#include <charconv>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const companion program{"tiltpair-pairs", "Usage: tiltpair-pairs [-m min_length] [-c chainID] [-x] pdb_file...\n",
                         "Writes a tiltpair list file (for tiltpair -l) on standard output: every pair\n"
                         "of helices of one chain that the helix records of the files define.\n"
                         "  -m min_length  shortest helix to list, in residues (default 4)\n"
                         "  -c chainID     only the helices of this chain\n"
                         "  -x             also the pairs of helices in different chains\n"
                         "  -h, --help     this text\n"
                         "  --version      the version\n"};

// The helices of one structure file, in file order. Returns the message for
// a file that cannot be opened or read.
std::optional<std::string> read_helices(const std::string& pdb_file, std::vector<helix_record>& helices)
{
    const file_descriptor file = open_for_reading(pdb_file);
    if (!file.is_open())
        return "can't open file " + pdb_file;
    const std::unique_ptr<byte_source> bytes = open_decompressed(file.get());
    const auto skipped = [&pdb_file](long line, std::string_view why) {
        program.complain(pdb_file + " line " + std::to_string(line) + ": " + std::string(why) + "; skipped");
    };
    if (const auto failure = read_helix_records(*bytes, helices, skipped))
        return "can't read file " + pdb_file + ": " + failure->reason;
    return std::nullopt;
}

bool read_count(std::string_view text, int& count)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && count >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    pair_options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (const auto status = program.answer(word))
            return *status;
        if (word == "-m" && i + 1 < argc) {
            if (!read_count(argv[++i], options.min_length))
                return program.usage();
        } else if (word == "-c" && i + 1 < argc) {
            const std::string_view chain = argv[++i];
            if (chain.empty())
                return program.usage();
            options.one_chain = true;
            options.chain = chain;
        } else if (word == "-x") {
            options.across_chains = true;
        } else if (word.starts_with("-") && word.size() > 1) {
            return program.usage();
        } else {
            files.emplace_back(word);
        }
    }
    if (files.empty())
        return program.usage();

    int status = 0;
    for (const std::string& pdb_file : files) {
        // List entries are split at white space.
        if (pdb_file.find_first_of(" \t\n\v\f\r") != std::string::npos) {
            program.complain(pdb_file + ": the path holds white space, which a list file cannot hold; left out");
            continue;
        }
        std::vector<helix_record> helices;
        if (const auto failure = read_helices(pdb_file, helices)) {
            program.complain(*failure);
            status = 1;
            continue;
        }
        if (helices.empty()) {
            program.complain("no helices in " + pdb_file);
            continue;
        }
        std::vector<std::string> left_out;
        for (const std::string& entry : helix_pair_entries(pdb_file, helices, options, left_out))
            std::fputs((entry + "\n").c_str(), stdout);
        for (const std::string& why : left_out)
            program.complain(pdb_file + ": " + why);
    }
    return flushed(status);
}
