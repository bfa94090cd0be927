// The result file: only ever appended to, one whole block per write.
#pragma once

#include "line_reader.h"
#include "tiltpair.h"

#include <string>
#include <string_view>
#include <utility>

// Appends blocks of text to the result file. The file is opened (and created
// when missing) at the first block. Returns the failure when the file cannot
// be opened or written.
class result_appender {
public:
    explicit result_appender(std::string path) : path_(std::move(path)) {}

    std::optional<file_failure> append(std::string_view block);
    // Closes the file, when it was opened, and checks that the close went well.
    std::optional<file_failure> close();

    // The result file, once a block has opened it.
    std::optional<file_key> key() const { return file_.is_open() ? key_of(file_.get()) : std::nullopt; }

private:
    std::string path_;
    file_descriptor file_;
};

// Writes `block` to a descriptor opened for appending, with one write, so
// that it lands whole after whatever other writers appended. False when the
// block was not written whole.
bool append_whole(int fd, std::string_view block);
