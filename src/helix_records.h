// The helices that a structure file's records define (HELIX records of a PDB
// file, the helix rows of an mmCIF file's _struct_conf category), and the
// list-file entries for every pair of them.
#pragma once

#include "byte_source.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two ends of a helix as a HELIX record gives them.
struct helix_record {
    std::string chain = " ";
    std::string bgn;  // residue label of the first residue: number and insertion code
    std::string end;  // residue label of the last residue
    int length = 0;   // residues from bgn to end by their numbers
    // The two ends as sequence number and insertion code, for ordering.
    int bgn_number = 0;
    char bgn_code = ' ';
    int end_number = 0;
    char end_code = ' ';
};

enum class helix_record_reading { ok, unreadable, chains_differ };

// Reads the ends of a HELIX record: initChainID 20, initSeqNum 22-25,
// initICode 26, endChainID 32, endSeqNum 34-37, endICode 38.
helix_record_reading read_helix_record(std::string_view line, helix_record& helix);

// Whether `line` is a HELIX record (record name in columns 1-6).
bool is_helix_record(std::string_view line);

// Reads the helices of the structure file behind `bytes` (PDB or mmCIF, plain
// or gzip) in file order. A helix that cannot be read, or whose ends lie in
// two chains, is passed to `skipped` with its line number and the reason.
// Returns the failure that ended the reading early, if any.
std::optional<read_failure> read_helix_records(
    byte_source& bytes, std::vector<helix_record>& helices,
    const std::function<void(long line, std::string_view why)>& skipped);

struct pair_options {
    int min_length = 4;
    bool one_chain = false;
    std::string chain = " ";
    bool across_chains = false;  // also the pairs of helices in different chains
};

// One list-file line per unordered pair of helices of one chain, each of at
// least min_length residues, the helix whose record comes first as helix 1:
// "pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 chainID", without chainID for
// a blank chain. With across_chains, also the pairs of helices in different
// chains, their labels written /C:L: "pdb_file /A:3 /A:29 /B:3 /B:29". Pairs
// that tiltpair could not measure (helices of one chain that share residues,
// a blank chain in a /C:L label) are left out, with a line in `left_out`.
std::vector<std::string> helix_pair_entries(const std::string& pdb_file,
                                            const std::vector<helix_record>& helices,
                                            const pair_options& options, std::vector<std::string>& left_out);
