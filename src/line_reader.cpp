#include "line_reader.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr std::size_t block_size = std::size_t{256} << 10;
}

file_descriptor& file_descriptor::operator=(file_descriptor&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

file_descriptor::~file_descriptor() { close(); }

int file_descriptor::release() { return std::exchange(fd_, -1); }

bool file_descriptor::close()
{
    if (fd_ < 0)
        return true;
    return ::close(release()) == 0;
}

file_descriptor open_for_reading(const std::string& path)
{
    file_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // A folder opens but has no lines to read: it is no file to read.
    struct stat status {};
    if (file.is_open() && ::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode))
        return file_descriptor();
    return file;
}

std::optional<file_key> key_of(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return file_key{status.st_dev, status.st_ino};
}

std::optional<file_key> key_of(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return file_key{status.st_dev, status.st_ino};
}

line_reader::line_reader(byte_source& source) : source_(&source) { start_window(); }

line_reader::line_reader(int fd)
    : owned_source_(std::make_unique<descriptor_source>(fd)), source_(owned_source_.get())
{
    start_window();
}

void line_reader::start_window()
{
    window_.buffer.resize(block_size + readable_past_line);
    window_.data = window_.buffer.data();
}

const read_failure* line_reader::failure() const
{
    return too_long_ ? &too_long_failure_ : source_->failure();
}

// Reads more bytes behind the unread ones; false at the end of the file or
// at a failure.
bool line_reader::refill()
{
    if (source_->read_more(window_, readable_past_line) == 0) {
        at_end_ = true;
        return false;
    }
    return true;
}

// The next line does not end in the bytes searched so far: search on, and
// read more blocks, until its line feed, the end of the file, or a line
// too long.
// `searched`: the first bytes of the line, which hold no line feed.
bool line_reader::next_across_blocks(std::string_view& line, std::size_t searched)
{
    if (too_long_)
        return false;
    for (;;) {
        const char* start = window_.data + window_.begin;
        const std::size_t pending = window_.end - window_.begin;
        const void* newline = std::memchr(start + searched, '\n', pending - searched);
        const std::size_t length = newline != nullptr
                                       ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                                       : pending;
        if (length > max_line_length) {
            too_long_ = true;
            too_long_failure_.reason = "line " + std::to_string(line_number_ + 1) + " is longer than 1 MiB";
            return false;
        }
        if (newline != nullptr) {
            line = std::string_view(start, length);
            window_.begin += length + 1;
            ++line_number_;
            return true;
        }
        searched = pending;
        if (at_end_ || !refill()) {
            // The last line of a file that does not end in a line feed; none
            // after a failure, which may have cut it short.
            if (window_.begin == window_.end || source_->failure() != nullptr)
                return false;
            line = std::string_view(window_.data + window_.begin, window_.end - window_.begin);
            window_.begin = window_.end;
            ++line_number_;
            return true;
        }
    }
}
