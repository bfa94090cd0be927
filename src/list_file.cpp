/*
 * Splits list-file lines into words and formats the result block written for one entry; both work
 * on views into the caller's line, so that line must outlive the list_line.
 */
#include "list_file.h"

#include "messages.h"
#include "text_scan.h"
#include "tiltpair.h"

std::string_view list_line::chain_argument() const
{
    return has_chain() ? words[5] : no_chain_mark;
}

list_line split_list_line(std::string_view line)
{
    list_line result;
    // Stops at the first empty word, so count is the number of words taken, and at most six,
    // because the array holds six.
    for (std::string_view& word : result.words) {
        word = take_word(line);
        if (word.empty())
            break;
        ++result.count;
    }
    return result;
}

std::string result_block(const list_line& entry, float angle, float distance)
{
    std::string block = "File ";
    block += entry.pdb_file();
    block += ": ";
    // The four helix words each get a trailing blank, so a five-word entry's line ends in a blank.
    for (int i = 1; i < 5; ++i) {
        block += entry.words[static_cast<std::size_t>(i)];
        block += ' ';
    }
    if (entry.has_chain())
        block += entry.words[5];
    block += "\nAngle " + fixed_3(angle) + "   Distance " + fixed_3(distance) + "\n\n";
    return block;
}
