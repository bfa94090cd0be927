// Line-by-line reading of a file in large blocks, for lines of any length.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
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

// Hands out the lines of a file one at a time. A line is everything up to
// its line feed, which is not part of it; the last line of a file need not
// end in one. A read error ends the lines as the end of the file does.
class line_reader {
public:
    explicit line_reader(int fd);

    // Sets `line` to the next line and returns true, or returns false at the
    // end of the file. The view stays valid until the next call.
    bool next(std::string_view& line)
    {
        // The common case, a whole line in the buffer, stays inline.
        const char* start = buffer_.data() + begin_;
        const void* newline = std::memchr(start, '\n', end_ - begin_);
        if (newline == nullptr)
            return next_across_blocks(line);
        const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
        line = std::string_view(start, length);
        begin_ += length + 1;
        return true;
    }

private:
    bool next_across_blocks(std::string_view& line);
    bool refill();

    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first byte not yet handed out
    std::size_t end_ = 0;    // one past the last byte read
    bool at_end_ = false;
};

// Drops one carriage return at the end of `line` (a Windows line end).
inline std::string_view without_carriage_return(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}
