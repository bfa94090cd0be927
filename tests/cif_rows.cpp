// Prints the rows of one category of an mmCIF file (plain or gzip) as the
// program's reader sees them, one line a row, values separated by tabs:
//   cif_rows [--scan bytes|sse2|avx2|avx512] FILE CATEGORY ITEM...
// (--scan: how lines are scanned; "unsupported" and exit 3 when the
// processor cannot.)
// A value is "-" for an item the category lacks, "?"/"." (bare) for no
// value, otherwise "=" and its text, with backslash, tab and line feed
// written \\, \t, \n and \r. A failure prints "FAILED: <reason>" last and exits 1.
#include "byte_source.h"
#include "cif_reader.h"
#include "line_reader.h"
#include "structure_records.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string shown(const cif_value& value)
{
    if (!value.present)
        return "-";
    if (value.is_null())
        return std::string(value.text);
    std::string text = "=";
    for (const char c : value.text) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else
            text += c;
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--scan") {
        const std::string scan = argv[2];
        const line_scan chosen = scan == "bytes"  ? line_scan::bytes
                                 : scan == "sse2" ? line_scan::sse2
                                 : scan == "avx2" ? line_scan::avx2
                                                  : line_scan::avx512;
        if (!choose_line_scan(chosen)) {
            std::cout << "unsupported\n";
            return 3;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 4) {
        std::cerr << "usage: cif_rows [--scan bytes|sse2|avx2|avx512] FILE CATEGORY ITEM...\n";
        return 2;
    }
    const file_descriptor file = open_for_reading(argv[1]);
    if (!file.is_open()) {
        std::cout << "FAILED: can't open\n";
        return 1;
    }
    const auto bytes = open_decompressed(file.get());
    line_reader lines(*bytes);
    std::string_view line;
    while (lines.next(line) && is_blank_or_comment(line)) {
    }
    cif_category_reader rows(lines, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    rows.begin_with(line);
    while (rows.next_row()) {
        for (int i = 3; i < argc; ++i)
            std::cout << (i > 3 ? "\t" : "") << shown(rows.value(static_cast<std::size_t>(i - 3)));
        std::cout << '\n';
    }
    if (const read_failure* failure = rows.failure()) {
        std::cout << "FAILED: " << failure->reason << '\n';
        return 1;
    }
    return 0;
}
