// HELIX records of a PDB file, and the list-file entries for every pair of
// helices they define.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The two ends of a helix as a HELIX record gives them.
struct helix_record {
    char chain = ' ';
    std::string bgn;  // residue label of the first residue: number and insertion code
    std::string end;  // residue label of the last residue
    int length = 0;   // residues from bgn to end by their numbers
};

enum class helix_record_reading { ok, unreadable, chains_differ };

// Reads the ends of a HELIX record: initChainID 20, initSeqNum 22-25,
// initICode 26, endChainID 32, endSeqNum 34-37, endICode 38.
helix_record_reading read_helix_record(std::string_view line, helix_record& helix);

// Whether `line` is a HELIX record (record name in columns 1-6).
bool is_helix_record(std::string_view line);

struct pair_options {
    int min_length = 4;
    bool one_chain = false;
    char chain = ' ';
};

// One list-file line per unordered pair of helices of one chain, each of at
// least min_length residues, the helix whose record comes first as helix 1:
// "pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 chainID", without chainID for
// a blank chain.
std::vector<std::string> helix_pair_entries(const std::string& pdb_file,
                                            const std::vector<helix_record>& helices,
                                            const pair_options& options);
