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
