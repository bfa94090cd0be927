// A part of a file mapped into memory, for reading it where the system's
// file cache holds it.
#pragma once

#include <cstddef>

// Reading a mapped page that the file no longer has (it was made shorter
// meanwhile) or that cannot be read (an input/output error) raises SIGBUS.
// For the pages of a file_window, a handler of that signal puts pages of
// line feeds in their place and marks the window faulted, so that the
// reading goes on to where its owner sees the mark and fails; the signal
// of any other address goes to the handler there was before.
class file_window {
public:
    file_window() = default;
    // Maps `size` bytes of `fd` from `start` (a multiple of the page size)
    // with their pages read in; the result is not mapped when that fails.
    file_window(int fd, std::size_t start, std::size_t size);
    file_window(file_window&& other) noexcept;
    file_window& operator=(file_window&& other) noexcept;
    file_window(const file_window&) = delete;
    file_window& operator=(const file_window&) = delete;
    ~file_window();

    bool is_mapped() const { return data_ != nullptr; }
    const char* data() const { return data_; }
    std::size_t start() const { return start_; }
    std::size_t size() const { return size_; }
    // True when some page of the window could not be read.
    bool faulted() const;

private:
    void unmap();

    char* data_ = nullptr;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
    int guard_ = -1;  // its place among the guarded windows
};
