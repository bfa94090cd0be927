// Helpers shared by the tests: fixture paths, scratch folders and runs of
// the built tiltpair program.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Path of a fixture file in tests/data.
std::string fixture(const std::string& name);

// Path of a shipped example in examples/.
std::string example(const std::string& name);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// A fresh folder under TMPDIR (or /tmp), removed with everything in it.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

struct program_run {
    std::string output;  // everything written to standard output
    std::string errors;  // everything written to standard error
    int status = -1;     // exit status, or -1 when killed by a signal
};

// Runs the built tiltpair with `arguments` (the program name is added).
// `in_child`, when given, runs in the child process before the program
// starts (to set limits or redirect standard output).
program_run run_tiltpair(const std::vector<std::string>& arguments,
                         const std::function<void()>& in_child = {});

// Runs a built companion program (tiltpair-pairs, tiltpair-table, ...) with
// `arguments` (the program's path is added as argv[0]).
program_run run_companion(const std::string& binary, const std::vector<std::string>& arguments);

// Runs any program with its full argument list, argv[0] included.
program_run run_program(const std::string& program, const std::vector<std::string>& argv,
                        const std::function<void()>& in_child = {});

// A command line as a user would type it, for test traces.
std::string command_line(const std::string& program, const std::vector<std::string>& arguments);

// Starts the built tiltpair with standard output discarded; returns its pid.
int start_tiltpair(const std::vector<std::string>& arguments);

// Waits for a started program; its exit status, or -1 when killed.
int wait_for(int pid);
