#include "result_file.h"

#include "messages.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool append_whole(int fd, std::string_view block)
{
    ssize_t written;
    do {
        written = ::write(fd, block.data(), block.size());
    } while (written < 0 && errno == EINTR);
    return written >= 0 && static_cast<std::size_t>(written) == block.size();
}

void result_appender::append(std::string_view block)
{
    if (!file_.is_open()) {
        file_ = file_descriptor(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
        if (!file_.is_open())
            exit_cant_open(path_);
    }
    if (!append_whole(file_.get(), block))
        exit_cant_write(path_);
}

void result_appender::close()
{
    if (!file_.close())
        exit_cant_write(path_);
}
