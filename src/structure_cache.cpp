#include "structure_cache.h"

#include "line_reader.h"
#include "structure_records.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool structure_cache::file_identity::operator==(const file_identity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           same_time(modified, other.modified) && same_time(changed, other.changed);
}

std::uint32_t structure_cache::label_id(std::string_view label) const
{
    const auto found = label_ids_.find(label);
    return found == label_ids_.end() ? absent_label : found->second;
}

std::uint32_t structure_cache::intern(std::string_view label)
{
    const auto found = label_ids_.find(label);
    if (found != label_ids_.end())
        return found->second;
    const auto id = static_cast<std::uint32_t>(n_atoms_of_label_.size());
    label_names_.push_back(label_ids_.emplace(std::string(label), id).first->first);
    n_atoms_of_label_.emplace_back();
    return id;
}

std::uint32_t structure_cache::intern_chain(std::string_view chain)
{
    // Files have few chains, and records of one chain come together.
    if (!chains_.empty() && chains_.back() == chain)
        return static_cast<std::uint32_t>(chains_.size() - 1);
    for (std::size_t i = 0; i < chains_.size(); ++i)
        if (chains_[i] == chain)
            return static_cast<std::uint32_t>(i);
    chains_.emplace_back(chain);
    return static_cast<std::uint32_t>(chains_.size() - 1);
}

// Keeps every backbone atom record whose label and coordinates read, of
// every chain: the records the helix walk can see, whatever the entry.
void structure_cache::load(int fd)
{
    atoms_.clear();
    chains_.clear();
    label_ids_.clear();
    label_names_.clear();
    n_atoms_of_label_.clear();
    ++loads_;
    const std::unique_ptr<byte_source> bytes = open_decompressed(fd);
    load_failure_ = read_records(*bytes, [this](const structure_record& record) {
        std::string_view label;
        vec3 position;
        if (!read_label_and_position(record, label, position))
            return true;
        const std::uint32_t id = intern(label);
        if (record.atom == backbone_atom::n)
            n_atoms_of_label_[id].push_back(static_cast<std::uint32_t>(atoms_.size()));
        atoms_.push_back({position, id, intern_chain(record.chain), record.atom});
        return true;
    });
    atoms_.shrink_to_fit();
}

// The first N atom at or after `from` that carries `label` in a selected
// chain, or the end.
std::size_t structure_cache::next_start(std::size_t from, std::uint32_t label,
                                        const std::vector<bool>& selected) const
{
    if (label == absent_label)
        return atoms_.size();
    const std::vector<std::uint32_t>& starts = n_atoms_of_label_[label];
    auto it = std::lower_bound(starts.begin(), starts.end(), from);
    while (it != starts.end() && !selected[atoms_[*it].chain])
        ++it;
    return it == starts.end() ? atoms_.size() : *it;
}

std::optional<read_failure> structure_cache::read(const helix_labels& labels, std::string_view chain,
                                                  const std::string& pdb_file, backbone_table& table,
                                                  int& last_slot_1, int& last_slot_2, helix_readings& readings,
                                                  bool named_again)
{
    const file_descriptor file = open_for_reading(pdb_file);
    struct stat status {};
    if (!file.is_open() || ::fstat(file.get(), &status) != 0)
        return read_failure{"", true};
    if (refused_ == file_key{status.st_dev, status.st_ino})
        return read_failure{"", false, true};
    const file_identity identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim,
                                 status.st_ctim};
    const bool same_file = pdb_file == path_ && identity == identity_;
    if (same_file && kept_)
        return walk(labels, chain, table, last_slot_1, last_slot_2, readings);
    ++file_reads_;
    path_ = pdb_file;
    identity_ = identity;
    kept_ = false;
    if (!same_file && !named_again) {
        // A file named once costs one reading, as in single-structure mode.
        return read_helices(file.get(), labels, chain, table, last_slot_1, last_slot_2, readings);
    }
    // Named again: keep its records. A file changed in the second its
    // reading began could change again without a new time stamp, so such a
    // copy serves this entry only.
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    load(file.get());
    kept_ = status.st_ctim.tv_sec < started.tv_sec;
    return walk(labels, chain, table, last_slot_1, last_slot_2, readings);
}

// The same walk as a reading of the file, over the kept records; outside any
// helix it jumps to the next record where a helix can open.
std::optional<read_failure> structure_cache::walk(const helix_labels& labels, std::string_view chain,
                                                  backbone_table& table, int& last_slot_1,
                                                  int& last_slot_2, helix_readings& readings) const
{
    const helix_selections chains(labels, chain);
    std::vector<bool> of_helix_1;
    std::vector<bool> of_helix_2;
    for (const std::string& c : chains_) {
        of_helix_1.push_back(chains.helix_1.selects(c));
        of_helix_2.push_back(chains.helix_2.selects(c));
    }
    const std::uint32_t bgn_hlx1 = label_id(labels.bgn_hlx1);
    const std::uint32_t end_hlx1 = label_id(labels.end_hlx1);
    const std::uint32_t bgn_hlx2 = label_id(labels.bgn_hlx2);
    const std::uint32_t end_hlx2 = label_id(labels.end_hlx2);
    const auto next_helix_start = [&](std::size_t from) {
        return std::min(next_start(from, bgn_hlx1, of_helix_1), next_start(from, bgn_hlx2, of_helix_2));
    };

    helix_walk walk(table, last_slot_1, last_slot_2, readings);
    std::size_t position = next_helix_start(0);
    while (position < atoms_.size() && !walk.finished()) {
        const atom_record& record = atoms_[position];
        const bool chain_of_helix_1 = of_helix_1[record.chain];
        const bool chain_of_helix_2 = of_helix_2[record.chain];
        if (chain_of_helix_1 || chain_of_helix_2) {
            label_roles roles;
            roles.bgn_hlx1 = chain_of_helix_1 && record.label == bgn_hlx1;
            roles.end_hlx1 = chain_of_helix_1 && record.label == end_hlx1;
            roles.bgn_hlx2 = chain_of_helix_2 && record.label == bgn_hlx2;
            roles.end_hlx2 = chain_of_helix_2 && record.label == end_hlx2;
            walk.take(record.atom, roles, record.position, label_names_[record.label], chains_[record.chain],
                      chain_of_helix_1, chain_of_helix_2);
        }
        position = walk.inside_helix() ? position + 1 : next_helix_start(position + 1);
    }
    // A reading of the file would have gone on to where its reading failed.
    if (!walk.finished())
        return load_failure_;
    return std::nullopt;
}
