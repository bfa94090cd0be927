#include "byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

std::size_t descriptor_source::read(char* into, std::size_t size)
{
    while (failure() == nullptr) {
        const ssize_t got = ::read(fd_, into, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            fail(std::strerror(errno));
    }
    return 0;
}

namespace {

constexpr std::size_t compressed_block = std::size_t{128} << 10;

// Bytes already read off the file to look at its first two, then the rest.
class prefixed_source : public byte_source {
public:
    prefixed_source(std::string prefix, descriptor_source file)
        : prefix_(std::move(prefix)), file_(std::move(file)) {}
    std::size_t read(char* into, std::size_t size) override
    {
        if (taken_ < prefix_.size()) {
            const std::size_t count = std::min(size, prefix_.size() - taken_);
            std::memcpy(into, prefix_.data() + taken_, count);
            taken_ += count;
            return count;
        }
        const std::size_t got = file_.read(into, size);
        if (const read_failure* failure = file_.failure())
            fail(failure->reason);
        return got;
    }

private:
    std::string prefix_;
    std::size_t taken_ = 0;
    descriptor_source file_;
};

// gzip members, one after the other, inflated with zlib.
class gzip_source : public byte_source {
public:
    explicit gzip_source(std::unique_ptr<byte_source> compressed)
        : compressed_(std::move(compressed)), input_(compressed_block)
    {
        ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK;  // 16: a gzip wrapper
        if (!ready_)
            fail("cannot start decompression");
    }
    ~gzip_source() override
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    gzip_source(const gzip_source&) = delete;
    gzip_source& operator=(const gzip_source&) = delete;

    std::size_t read(char* into, std::size_t size) override;

private:
    bool fill_input();

    std::unique_ptr<byte_source> compressed_;
    std::vector<unsigned char> input_;
    z_stream stream_{};
    bool ready_ = false;
    bool input_ended_ = false;
    bool in_member_ = true;  // inside a member that has not ended yet
};

// Reads more compressed bytes when all have been taken; false when there
// are none left (or the file failed).
bool gzip_source::fill_input()
{
    if (stream_.avail_in > 0)
        return true;
    if (input_ended_)
        return false;
    const std::size_t got = compressed_->read(reinterpret_cast<char*>(input_.data()), input_.size());
    if (const read_failure* failure = compressed_->failure()) {
        fail(failure->reason);
        return false;
    }
    if (got == 0) {
        input_ended_ = true;
        return false;
    }
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(got);
    return true;
}

std::size_t gzip_source::read(char* into, std::size_t size)
{
    std::size_t produced = 0;
    while (produced == 0 && size > 0 && failure() == nullptr) {
        if (!fill_input()) {
            if (failure() == nullptr && in_member_)
                fail("compressed data ends early");
            break;
        }
        if (!in_member_) {
            // Another member follows the one that ended.
            inflateReset(&stream_);
            in_member_ = true;
        }
        const auto room = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
        stream_.next_out = reinterpret_cast<Bytef*>(into);
        stream_.avail_out = room;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        produced = room - stream_.avail_out;
        if (status == Z_STREAM_END)
            in_member_ = false;
        else if (status != Z_OK && !(status == Z_BUF_ERROR && stream_.avail_in == 0))
            fail("damaged compressed data");
    }
    return produced;
}

} // namespace

std::unique_ptr<byte_source> open_decompressed(int fd)
{
    // The first two bytes tell; a short read may bring only one of them.
    descriptor_source file(fd);
    std::string head;
    char bytes[2];
    while (head.size() < 2) {
        const std::size_t got = file.read(bytes, 2 - head.size());
        if (got == 0)
            break;
        head.append(bytes, got);
    }
    const bool compressed = head == "\x1f\x8b";
    auto plain = std::make_unique<prefixed_source>(std::move(head), std::move(file));
    if (compressed)
        return std::make_unique<gzip_source>(std::move(plain));
    return plain;
}
