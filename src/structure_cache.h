// The backbone atoms of a structure file that list entries name again and
// again, kept in memory so that those entries do not read it again. A file
// named by one entry only is read like read_pdb reads it; when the next
// entry names the same file too, all its backbone records are kept for the
// entries after.
#pragma once

#include "line_reader.h"
#include "pdb_reader.h"
#include "tiltpair.h"

#include <cstdint>
#include <optional>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

class structure_cache {
public:
    // Fills the table and the indices exactly as read_pdb does for the same
    // arguments, and returns the same failure. `named_again`: the next entry
    // names the same file, so its records are worth keeping now. The kept
    // records serve only while the file's identity (device, inode, size,
    // modification and change times) stays the same.
    std::optional<read_failure> read(const helix_labels& labels, std::string_view chain,
                                     const std::string& pdb_file, backbone_table& table,
                                     int& last_slot_1, int& last_slot_2, helix_readings& readings,
                                     bool named_again = false);

    // A file not to read: the run's result file. Its reading fails with
    // is_output_file set.
    void refuse(std::optional<file_key> output_file) { refused_ = output_file; }

    // How many times a file was read from disk, and how many times all its
    // records were kept; for the tests.
    std::size_t file_reads() const { return file_reads_; }
    std::size_t loads() const { return loads_; }

private:
    struct file_identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const file_identity& other) const;
    };

    // One backbone atom record that reads: its atom, chain and label (as
    // indices into the chains and labels seen) and coordinates.
    struct atom_record {
        vec3 position;
        std::uint32_t label;
        std::uint32_t chain;
        backbone_atom atom;
    };

    struct label_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view label) const { return std::hash<std::string_view>{}(label); }
    };

    static constexpr std::uint32_t absent_label = UINT32_MAX;

    void load(int fd);
    std::optional<read_failure> walk(const helix_labels& labels, std::string_view chain,
                                     backbone_table& table, int& last_slot_1, int& last_slot_2,
                                     helix_readings& readings) const;
    std::uint32_t label_id(std::string_view label) const;
    std::uint32_t intern(std::string_view label);
    std::uint32_t intern_chain(std::string_view chain);
    std::size_t next_start(std::size_t from, std::uint32_t label, const std::vector<bool>& selected) const;

    // The file read for the previous entry, and whether its records are kept.
    std::string path_;
    file_identity identity_;
    bool kept_ = false;
    std::vector<atom_record> atoms_;
    // What ended the reading of the kept records early: the walk meets it
    // where it needs records past them.
    std::optional<read_failure> load_failure_;
    std::vector<std::string> chains_;
    std::unordered_map<std::string, std::uint32_t, label_hash, std::equal_to<>> label_ids_;
    std::vector<std::string_view> label_names_;  // by id: the keys of label_ids_
    // Positions in atoms_ of the N atoms of each label, in file order: the
    // records where a helix can open.
    std::vector<std::vector<std::uint32_t>> n_atoms_of_label_;
    std::optional<file_key> refused_;
    std::size_t file_reads_ = 0;
    std::size_t loads_ = 0;
};
