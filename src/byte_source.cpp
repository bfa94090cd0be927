#include "byte_source.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <zlib.h>

std::size_t byte_source::read_more(std::vector<char>& buffer, std::size_t& begin, std::size_t& end,
                                   std::size_t padding)
{
    const std::size_t unread = end - begin;
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, unread);
        begin = 0;
        end = unread;
    }
    const std::size_t room = buffer.size() - padding;
    if (end == room)
        buffer.resize(room * 2 + padding);
    const std::size_t got = read(buffer.data() + end, buffer.size() - padding - end);
    end += got;
    return got;
}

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

// A large regular file, read ahead on a second thread into a few blocks
// that go round: the reading thread fills the free ones, the lines are read
// out of the filled ones in turn.
class read_ahead_source : public byte_source {
public:
    static constexpr std::size_t block_size = std::size_t{1} << 20;
    // Before each block's bytes: room for the unread end of the block
    // before, so that a line across the two needs no other copying.
    static constexpr std::size_t room_before = std::size_t{64} << 10;
    static constexpr std::size_t padding_after = 64;
    static constexpr int blocks = 3;

    read_ahead_source(std::string prefix, int fd) : prefix_(std::move(prefix)), fd_(fd)
    {
        for (int i = 0; i < blocks; ++i)
            free_.emplace_back(room_before + block_size + padding_after);
        reader_ = std::thread([this] { fill_blocks(); });
    }
    ~read_ahead_source() override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }
    read_ahead_source(const read_ahead_source&) = delete;
    read_ahead_source& operator=(const read_ahead_source&) = delete;

    std::size_t read(char* into, std::size_t size) override;
    std::size_t read_more(std::vector<char>& buffer, std::size_t& begin, std::size_t& end,
                          std::size_t padding) override;

private:
    struct filled_block {
        std::vector<char> bytes;
        std::size_t size = 0;  // bytes read, from room_before on
    };

    void fill_blocks();
    bool take_block(filled_block& block);
    void give_back(std::vector<char>&& bytes);

    std::string prefix_;  // bytes read off the file before, which come first
    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<char>> free_;
    std::deque<filled_block> filled_;
    bool reading_over_ = false;              // the file is read to its end or to a failure
    std::optional<std::string> read_error_;  // why the reading failed
    bool stopping_ = false;
    filled_block current_;  // what read() copies out of
    std::size_t taken_ = 0;
    std::thread reader_;
};

// The reading thread: fills each free block whole, until the file ends or
// fails, or the source goes.
void read_ahead_source::fill_blocks()
{
    descriptor_source file(fd_);
    for (;;) {
        std::vector<char> bytes;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
            if (stopping_)
                return;
            bytes = std::move(free_.back());
            free_.pop_back();
        }
        char* data = bytes.data() + room_before;
        std::size_t size = prefix_.size();
        prefix_.copy(data, size);
        prefix_.clear();
        bool ended = false;
        while (size < block_size && !ended) {
            const std::size_t got = file.read(data + size, block_size - size);
            ended = got == 0;
            size += got;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (size > 0)
                filled_.push_back({std::move(bytes), size});
            if (ended) {
                reading_over_ = true;
                if (const read_failure* failure = file.failure())
                    read_error_ = failure->reason;
            }
        }
        changed_.notify_all();
        if (ended)
            return;
    }
}

// The next filled block, waiting for it; false at the end of the file or
// at a failure, which this source then reports.
bool read_ahead_source::take_block(filled_block& block)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !filled_.empty() || reading_over_; });
    if (filled_.empty()) {
        if (read_error_ && failure() == nullptr)
            fail(*read_error_);
        return false;
    }
    block = std::move(filled_.front());
    filled_.pop_front();
    return true;
}

// A block's bytes, done with, go round again; a buffer of another size
// (the line reader's first, or one joining a long line) is dropped.
void read_ahead_source::give_back(std::vector<char>&& bytes)
{
    if (bytes.size() != room_before + block_size + padding_after)
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(bytes));
    }
    changed_.notify_all();
}

std::size_t read_ahead_source::read(char* into, std::size_t size)
{
    if (taken_ == current_.size) {
        give_back(std::move(current_.bytes));
        current_ = filled_block();
        taken_ = 0;
        if (!take_block(current_))
            return 0;
    }
    const std::size_t count = std::min(size, current_.size - taken_);
    std::memcpy(into, current_.bytes.data() + room_before + taken_, count);
    taken_ += count;
    return count;
}

std::size_t read_ahead_source::read_more(std::vector<char>& buffer, std::size_t& begin, std::size_t& end,
                                         std::size_t padding)
{
    filled_block block;
    if (!take_block(block))
        return 0;
    const std::size_t unread = end - begin;
    std::vector<char> done_with;
    if (unread <= room_before && padding <= padding_after) {
        std::memcpy(block.bytes.data() + room_before - unread, buffer.data() + begin, unread);
        done_with = std::exchange(buffer, std::move(block.bytes));
        begin = room_before - unread;
    } else {
        // A line longer than the room before a block: joined in a buffer of its own.
        std::vector<char> joined(unread + block.size + padding);
        std::memcpy(joined.data(), buffer.data() + begin, unread);
        std::memcpy(joined.data() + unread, block.bytes.data() + room_before, block.size);
        done_with = std::exchange(buffer, std::move(joined));
        give_back(std::move(block.bytes));
        begin = 0;
    }
    end = begin + unread + block.size;
    give_back(std::move(done_with));
    return block.size;
}

// Files smaller than this are read as they come: a second thread would
// cost more than it saves.
constexpr off_t read_ahead_from = off_t{8} << 20;

// The bytes of `fd`, after those of `prefix` already read off it.
std::unique_ptr<byte_source> plain_source(std::string prefix, int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= read_ahead_from) {
        try {
            return std::make_unique<read_ahead_source>(prefix, fd);
        } catch (const std::system_error&) {
            // No thread to be had: the file is read as it comes.
        }
    }
    return std::make_unique<prefixed_source>(std::move(prefix), descriptor_source(fd));
}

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
    if (head == "\x1f\x8b")
        return std::make_unique<gzip_source>(std::make_unique<prefixed_source>(std::move(head), std::move(file)));
    return plain_source(std::move(head), fd);
}

std::unique_ptr<byte_source> open_plain(int fd) { return plain_source(std::string(), fd); }
