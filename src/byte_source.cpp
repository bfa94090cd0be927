#include "byte_source.h"

#include "file_window.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <zlib.h>

std::size_t byte_source::read_more(read_window& window, std::size_t padding)
{
    std::vector<char>& buffer = window.buffer;
    const std::size_t unread = window.end - window.begin;
    if (window.data == buffer.data() && buffer.size() > unread + padding) {
        std::memmove(buffer.data(), window.data + window.begin, unread);
    } else {
        // The unread bytes fill the buffer, or lie elsewhere: a buffer twice their size.
        std::vector<char> larger(std::max<std::size_t>(unread * 2, 4096) + padding);
        std::memcpy(larger.data(), window.data + window.begin, unread);
        buffer = std::move(larger);
    }
    window.data = buffer.data();
    window.begin = 0;
    window.end = unread;
    const std::size_t got = read(buffer.data() + unread, buffer.size() - padding - unread);
    window.end += got;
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

// A large regular file, read through windows of it mapped into memory, so
// that its bytes are worked on where the system's file cache holds them,
// never copied. A second thread maps the windows ahead, reading in their
// pages, and unmaps those done with. Each window starts `stride` bytes after
// the one before and reaches `overlap` bytes into the next, so that the
// unread end of the lines handed out of one window, which the line reader
// keeps shorter than that, lies whole in the next. The end of the file that
// no whole window covers is read as it comes.
class mapped_source : public byte_source {
public:
    static constexpr std::size_t stride = mapped_window_stride;
    static constexpr std::size_t window_size = mapped_window_size;
    static constexpr std::size_t overlap = window_size - stride;
    // The end of each window, never handed out but readable past the bytes that are.
    static constexpr std::size_t largest_padding = std::size_t{64} << 10;
    static constexpr std::size_t windows_ahead = 2;

    mapped_source(int fd, std::size_t size)
        : fd_(fd), windows_((size - overlap) / stride), size_(size), mapper_([this] { map_windows(); })
    {
    }
    ~mapped_source() override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        mapper_.join();
    }
    mapped_source(const mapped_source&) = delete;
    mapped_source& operator=(const mapped_source&) = delete;

    std::size_t read(char* into, std::size_t size) override;
    std::size_t read_more(read_window& window, std::size_t padding) override;

private:
    void map_windows();
    bool take_window(file_window& next);
    void give_back(file_window&& done);
    bool check_current();

    int fd_;
    std::size_t windows_;     // the number of whole windows in the file
    std::size_t size_;        // the size of the file when it was opened
    std::size_t offset_ = 0;  // in the file: the first byte not yet handed out
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<file_window> ready_;
    std::vector<file_window> done_;
    std::size_t mapped_ = 0;     // the number of windows mapped so far
    bool mapping_over_ = false;  // every window is mapped, or one could not be
    bool stopping_ = false;
    file_window current_;  // the window the line reader reads
    std::thread mapper_;   // last: it starts once the rest is made
};

// The mapping thread: maps the windows in turn, a few ahead of the one
// being read, and unmaps those given back.
void mapped_source::map_windows()
{
    for (;;) {
        std::vector<file_window> to_unmap;
        bool map_next = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto may_map = [this] { return !mapping_over_ && ready_.size() < windows_ahead; };
            changed_.wait(lock, [&] { return stopping_ || !done_.empty() || may_map(); });
            if (stopping_)
                return;
            to_unmap.swap(done_);
            map_next = may_map();
        }
        to_unmap.clear();
        if (!map_next)
            continue;
        file_window next(fd_, mapped_ * stride, window_size);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // A window that cannot be mapped: the rest is read as it comes.
            mapping_over_ = !next.is_mapped() || ++mapped_ == windows_;
            if (next.is_mapped())
                ready_.push_back(std::move(next));
        }
        changed_.notify_all();
    }
}

// The next window mapped, waiting for it; false when there are no more.
bool mapped_source::take_window(file_window& next)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || mapping_over_; });
    if (ready_.empty())
        return false;
    next = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

void mapped_source::give_back(file_window&& done)
{
    if (!done.is_mapped())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.push_back(std::move(done));
    }
    changed_.notify_all();
}

// False, and a failure, when a page of the window being read could not be:
// its lines after that are line feeds.
bool mapped_source::check_current()
{
    if (!current_.faulted())
        return true;
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && static_cast<std::size_t>(status.st_size) < size_)
        fail("the file got shorter while it was read");
    else
        fail(std::strerror(EIO));
    return false;
}

std::size_t mapped_source::read(char* into, std::size_t size)
{
    while (failure() == nullptr) {
        const ssize_t got = ::pread(fd_, into, size, static_cast<off_t>(offset_));
        if (got >= 0) {
            offset_ += static_cast<std::size_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            fail(std::strerror(errno));
    }
    return 0;
}

std::size_t mapped_source::read_more(read_window& window, std::size_t padding)
{
    if (!check_current())
        return 0;
    const std::size_t unread_from = offset_ - (window.end - window.begin);
    file_window next;
    if (padding <= largest_padding && take_window(next)) {
        const std::size_t end = next.start() + window_size - largest_padding;
        if (next.start() <= unread_from && end > offset_) {
            window.data = next.data();
            window.begin = unread_from - next.start();
            window.end = end - next.start();
            give_back(std::exchange(current_, std::move(next)));
            return end - std::exchange(offset_, end);
        }
    }
    // Past the last whole window, or a line longer than the overlap: read
    // as it comes, the unread bytes copied first.
    give_back(std::move(next));
    const std::size_t added = byte_source::read_more(window, padding);
    if (!check_current())
        return 0;
    give_back(std::move(current_));
    return added;
}

// The bytes of `fd`, after those of `prefix` already read off it. A file
// smaller than a window is read as it comes: a second thread would cost
// more than it saves.
std::unique_ptr<byte_source> plain_source(std::string prefix, int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) >= mapped_source::window_size &&
        ::lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(prefix.size())) {
        try {
            return std::make_unique<mapped_source>(fd, static_cast<std::size_t>(status.st_size));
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
