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

// A stream of bytes, read front to back.
class byte_source {
public:
    virtual ~byte_source() = default;
    // Reads up to `size` bytes into `into`; 0 at the end of the data. On a
    // failure, returns 0 and sets failure().
    virtual std::size_t read(char* into, std::size_t size) = 0;
    const read_failure* failure() const { return failed_ ? &failure_ : nullptr; }

    // Reads more bytes behind the unread bytes [begin, end) of `buffer`,
    // whose last `padding` bytes are never filled; `buffer` may be replaced
    // and the unread bytes moved, with `begin` and `end` following them.
    // Returns the number of bytes read: 0 at the end of the data or at a
    // failure. This one moves the unread bytes to the front, doubles the
    // buffer when they fill it, and reads into the room behind them.
    virtual std::size_t read_more(std::vector<char>& buffer, std::size_t& begin, std::size_t& end,
                                  std::size_t padding);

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

// The bytes of an open file as they are. A large regular file is read ahead
// on a second thread, a block at a time, while the lines of the block before
// are worked on: the copying out of the system's file cache, about half the
// time of reading such a file, is then done beside that work. Structure
// files are read so (open_decompressed() reads a plain file through this);
// list and result files, whose lines take little work each, are not.
std::unique_ptr<byte_source> open_plain(int fd);
