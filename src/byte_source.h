// Where the bytes of a file come from: the file itself, or the data that its
// gzip compression stands for, decompressed as it is read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Why a file could not be read to where its reading ends: a short reason,
// such as "Input/output error" or "damaged compressed data".
struct read_failure {
    std::string reason;
    bool cant_open = false;      // the file could not even be opened
    bool is_output_file = false;  // the file is the run's result file: not read
};

// The bytes a line reader has read and not yet handed out: [begin, end) of
// `data`, which points into `buffer` or into memory its source holds; a
// number of bytes after `end` (the padding asked for) may be read too.
struct read_window {
    std::vector<char> buffer;
    const char* data = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A stream of bytes, read front to back.
class byte_source {
public:
    virtual ~byte_source() = default;
    // Reads up to `size` bytes into `into`; 0 at the end of the data. On a
    // failure, returns 0 and sets failure().
    virtual std::size_t read(char* into, std::size_t size) = 0;
    const read_failure* failure() const { return failed_ ? &failure_ : nullptr; }

    // Reads more bytes behind the unread bytes of `window`, with `padding`
    // readable bytes after them all; the unread bytes may move, with
    // `begin` and `end` following them. Returns the number of bytes added:
    // 0 at the end of the data or at a failure. This one keeps them in the
    // window's buffer: it moves the unread bytes to the front, doubles the
    // buffer when they fill it, and reads into the room behind them.
    virtual std::size_t read_more(read_window& window, std::size_t padding);

protected:
    void fail(std::string reason)
    {
        failed_ = true;
        failure_.reason = std::move(reason);
    }

private:
    bool failed_ = false;
    read_failure failure_;
};

// The bytes of an open file descriptor, which the caller keeps open.
class descriptor_source : public byte_source {
public:
    explicit descriptor_source(int fd) : fd_(fd) {}
    std::size_t read(char* into, std::size_t size) override;

private:
    int fd_;
};

// The bytes of an open file, decompressed when they begin with the gzip
// magic bytes 0x1f 0x8b; a file of several gzip members is read as their
// data one after the other.
std::unique_ptr<byte_source> open_decompressed(int fd);

// A regular file of at least mapped_window_size bytes is read through
// windows of that size, each starting mapped_window_stride bytes after the
// one before.
inline constexpr std::size_t mapped_window_stride = std::size_t{8} << 20;
inline constexpr std::size_t mapped_window_size = mapped_window_stride + (std::size_t{1} << 20) + (std::size_t{64} << 10);

// The bytes of an open file as they are. A large regular file is read
// where the system's file cache holds it, through parts of it mapped into
// memory (see file_window.h), which a second thread maps and reads in ahead
// of the lines being worked on: the copying out of the file cache, about
// half the time of reading such a file, is not done at all. Structure files
// are read so (open_decompressed() reads a plain file through this); list
// and result files, whose lines take little work each, are not.
std::unique_ptr<byte_source> open_plain(int fd);
