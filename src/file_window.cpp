#include "file_window.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

// The windows mapped now, for the signal handler to find; a window that
// finds no free place is not mapped (its bytes are then read otherwise).
struct guarded_window {
    std::atomic<char*> data{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> faulted{false};
};
constexpr int guard_places = 64;
guarded_window guarded[guard_places];

struct sigaction bus_error_before {};
std::uintptr_t page_size = 4096;

void put_line_feeds(char* from, std::size_t size)
{
    void* pages = ::mmap(from, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (pages == MAP_FAILED)
        return;
    std::memset(from, '\n', size);
    ::mprotect(from, size, PROT_READ);
}

void on_bus_error(int signal, siginfo_t* info, void* /*context*/)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (guarded_window& window : guarded) {
        const auto data = reinterpret_cast<std::uintptr_t>(window.data.load());
        const std::size_t size = window.size.load();
        if (data == 0 || address < data || address >= data + size)
            continue;
        // From the page that failed to the end of the window.
        const std::uintptr_t page = address & ~(page_size - 1);
        put_line_feeds(reinterpret_cast<char*>(page), data + size - page);
        window.faulted.store(true);
        return;
    }
    // Not ours: the handler before takes the signal, raised again when it
    // was sent rather than caused by a read.
    ::sigaction(signal, &bus_error_before, nullptr);
    if (info->si_code <= 0)
        ::raise(signal);
}

void handle_bus_errors()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &bus_error_before);
    });
}

int take_guard_place(char* data, std::size_t size)
{
    for (int place = 0; place < guard_places; ++place) {
        char* free = nullptr;
        if (guarded[place].data.compare_exchange_strong(free, data)) {
            guarded[place].size.store(size);
            guarded[place].faulted.store(false);
            return place;
        }
    }
    return -1;
}

} // namespace

file_window::file_window(int fd, std::size_t start, std::size_t size)
{
    handle_bus_errors();
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (data == MAP_FAILED)
        return;
    guard_ = take_guard_place(static_cast<char*>(data), size);
    if (guard_ < 0) {
        ::munmap(data, size);
        return;
    }
    data_ = static_cast<char*>(data);
    start_ = start;
    size_ = size;
}

file_window::file_window(file_window&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), start_(other.start_), size_(other.size_),
      guard_(std::exchange(other.guard_, -1))
{
}

file_window& file_window::operator=(file_window&& other) noexcept
{
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        start_ = other.start_;
        size_ = other.size_;
        guard_ = std::exchange(other.guard_, -1);
    }
    return *this;
}

file_window::~file_window() { unmap(); }

bool file_window::faulted() const { return guard_ >= 0 && guarded[guard_].faulted.load(); }

void file_window::unmap()
{
    if (data_ == nullptr)
        return;
    // Out of the handler's sight first, and only then unmapped: it must
    // never put pages where another mapping may come.
    guarded[guard_].size.store(0);
    guarded[guard_].data.store(nullptr);
    ::munmap(data_, size_);
    data_ = nullptr;
    guard_ = -1;
}
