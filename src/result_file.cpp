#include "result_file.h"


#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A full disk can take part of a block. Cut that part off again when nothing
// was appended behind it, so that the file holds whole blocks only.
void take_back(int fd, std::size_t written)
{
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat status {};
    if (end >= static_cast<off_t>(written) && ::fstat(fd, &status) == 0 && status.st_size == end)
        if (::ftruncate(fd, end - static_cast<off_t>(written)) != 0)
            return;  // the write failure is reported all the same
}

} // namespace

bool append_whole(int fd, std::string_view block)
{
    ssize_t written;
    do {
        written = ::write(fd, block.data(), block.size());
    } while (written < 0 && errno == EINTR);
    if (written >= 0 && static_cast<std::size_t>(written) == block.size())
        return true;
    if (written > 0)
        take_back(fd, static_cast<std::size_t>(written));
    return false;
}

std::optional<file_failure> result_appender::append(std::string_view block)
{
    if (!file_.is_open()) {
        file_ = file_descriptor(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
        if (!file_.is_open())
            return file_failure{file_failure::kind::cant_open, path_, ""};
    }
    if (!append_whole(file_.get(), block))
        return file_failure{file_failure::kind::cant_write, path_, ""};
    return std::nullopt;
}

std::optional<file_failure> result_appender::close()
{
    if (!file_.close())
        return file_failure{file_failure::kind::cant_write, path_, ""};
    return std::nullopt;
}
