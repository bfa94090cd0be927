/*
 * Runs the built tiltpair binary and other programs from tests, captures standard output and
 * standard error through two pipes, and also builds fixture paths, reads and writes whole files,
 * and manages a temporary folder that removes itself. run_program forks, points the child's output
 * at the pipes, runs the optional callback, then execs. The parent closes its write ends, drains
 * both pipes to their ends, and only then reaps the child through wait_for. start_tiltpair and
 * wait_for split a run into a start and a later wait, with standard output discarded and standard
 * error inherited.
 */
#include "test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

std::string fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

std::string example(const std::string& name) { return std::string(EXAMPLES_DIR) + "/" + name; }

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string, not an error.
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

scratch_dir::scratch_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the created folder's path.
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tiltpair-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    root_ = pattern;
}

scratch_dir::~scratch_dir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(root_, ignored);
}

namespace {

// Reads both pipes to their ends without letting either fill up.
void drain(int out_fd, int err_fd, std::string& out, std::string& err)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_pipes = 2;
    char buffer[65536];
    while (open_pipes > 0) {
        // A failed poll is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Closed slots hold -1, which poll skips and leaves with zero revents.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // A hangup with no data also lands here: read returns 0 and that pipe is closed.
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
}

} // namespace

namespace {

[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
}

std::vector<std::string> tiltpair_argv(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{TILTPAIR_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

} // namespace

std::string command_line(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = program;
    for (const std::string& a : arguments)
        line += " " + a;
    return line;
}

int start_tiltpair(const std::vector<std::string>& arguments)
{
    const pid_t child = ::fork();
    // Only standard output is discarded; standard error stays shared with the test process. A
    // failed fork returns -1 to the caller.
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        exec_program(TILTPAIR_BINARY, tiltpair_argv(arguments));
    }
    return child;
}

int wait_for(int pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

program_run run_program(const std::string& program, const std::vector<std::string>& argv,
                        const std::function<void()>& in_child)
{
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        // Runs after the redirection, so the callback can redirect standard output again.
        if (in_child)
            in_child();
        exec_program(program, argv);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    program_run run;
    // Draining before waiting keeps a child that writes more than a pipe holds from blocking
    // forever.
    drain(out_pipe[0], err_pipe[0], run.output, run.errors);
    run.status = wait_for(child);
    return run;
}

program_run run_tiltpair(const std::vector<std::string>& arguments, const std::function<void()>& in_child)
{
    return run_program(TILTPAIR_BINARY, tiltpair_argv(arguments), in_child);
}

program_run run_companion(const std::string& binary, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(binary, argv);
}
