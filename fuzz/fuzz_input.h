// Helpers for the fuzz harnesses: arbitrary bytes as a file that the
// program's readers open by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

// An anonymous in-memory file holding given bytes, reachable by a path.
class memory_file {
public:
    explicit memory_file(std::string_view bytes) : fd_(::memfd_create("fuzz", 0))
    {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t got = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
    }
    ~memory_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// Takes a word of up to `limit` bytes off the front of the input: its length
// comes from the first byte.
inline std::string take_string(const std::uint8_t*& data, std::size_t& size, std::size_t limit)
{
    if (size == 0)
        return {};
    const std::size_t length = std::min<std::size_t>(data[0] % (limit + 1), size - 1);
    std::string word(reinterpret_cast<const char*>(data + 1), length);
    data += length + 1;
    size -= length + 1;
    return word;
}
