// The result file: only ever appended to, one whole block per write.
#pragma once

#include "line_reader.h"

#include <string>
#include <string_view>
#include <utility>

// Appends blocks of text to the result file. The file is opened (and created
// when missing) at the first block. A file that cannot be opened or written
// ends the program with exit status 1 and a message.
class result_appender {
public:
    explicit result_appender(std::string path) : path_(std::move(path)) {}

    void append(std::string_view block);
    // Closes the file, when it was opened, and checks that the close went well.
    void close();

private:
    std::string path_;
    file_descriptor file_;
};

// Writes `block` to a descriptor opened for appending, with one write, so
// that it lands whole after whatever other writers appended. False when the
// block was not written whole.
bool append_whole(int fd, std::string_view block);
