// Line-by-line reading of a file in large blocks, for lines of any length.
#pragma once

#include "byte_source.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <string_view>
#include <vector>

// An open file descriptor, closed when the owner goes.
class file_descriptor {
public:
    file_descriptor() = default;
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(file_descriptor&& other) noexcept : fd_(other.release()) {}
    file_descriptor& operator=(file_descriptor&& other) noexcept;
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor();

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release();
    // Closes now; false when the close reports an error.
    bool close();

private:
    int fd_ = -1;
};

// Opens `path` for reading; the result is not open when that fails or when
// `path` names a folder.
file_descriptor open_for_reading(const std::string& path);

// What makes a file the same file whatever its path: device and inode.
struct file_key {
    dev_t device;
    ino_t inode;
    bool operator==(const file_key&) const = default;
};

std::optional<file_key> key_of(int fd);
std::optional<file_key> key_of(const std::string& path);

// Hands out the lines of a file one at a time. A line is everything up to
// its line feed, which is not part of it; the last line of a file need not
// end in one. Lines end at a read failure too, and at a line longer than
// max_line_length, which is a failure of its own: memory stays bounded
// whatever the file holds.
class line_reader {
public:
    static constexpr std::size_t max_line_length = std::size_t{1} << 20;
    // Bytes that may be read (not used) past the end of every line handed
    // out, so that a line can be scanned 64 bytes at a time.
    static constexpr std::size_t readable_past_line = 64;

    explicit line_reader(byte_source& source);
    // Reads the file behind `fd`, which the caller keeps open.
    explicit line_reader(int fd);

    // Sets `line` to the next line and returns true, or returns false at the
    // end of the file or at a failure. The view stays valid until the next call.
    bool next(std::string_view& line)
    {
        // The common case, a whole line in the buffer, stays inline.
        const char* start = window_.data + window_.begin;
        const std::size_t searched = std::min(window_.end - window_.begin, max_line_length + 1);
        const void* newline = std::memchr(start, '\n', searched);
        if (newline == nullptr)
            return next_across_blocks(line, searched);
        const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
        line = std::string_view(start, length);
        take_line(length);
        return true;
    }

    // For a reader that looks for line feeds itself: the bytes read and not
    // yet handed out, readable_past_line readable bytes after them...
    std::string_view unread() const { return {window_.data + window_.begin, window_.end - window_.begin}; }
    // ...of which it takes the first `length`, which a line feed follows,
    // as the next line.
    void take_line(std::size_t length)
    {
        window_.begin += length + 1;
        ++line_number_;
        fetch_ahead();
    }

    // Why the lines ended early, or null when they reached the end of the file.
    const read_failure* failure() const;
    // The number of the last line handed out, counted from 1.
    long line_number() const { return line_number_; }

private:
    // Asks for the bytes a few lines ahead to be fetched into the cache
    // now: the processor's own fetching stops at the end of every page,
    // and the pages of a mapped file come one by one from memory.
    void fetch_ahead() const
    {
        // An address, not a pointer into the window: it may lie past its end.
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(window_.data) + window_.begin + fetch_distance;
        __builtin_prefetch(reinterpret_cast<const void*>(ahead));
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
    }
    static constexpr std::size_t fetch_distance = 2048;

    void start_window();
    bool next_across_blocks(std::string_view& line, std::size_t searched);
    bool refill();

    std::unique_ptr<byte_source> owned_source_;
    byte_source* source_;
    read_window window_;  // from window_.begin on: the bytes not yet handed out
    bool at_end_ = false;
    long line_number_ = 0;
    bool too_long_ = false;
    read_failure too_long_failure_;
};

// Drops one carriage return at the end of `line` (a Windows line end).
inline std::string_view without_carriage_return(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}
