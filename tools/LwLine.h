#pragma once
// One line of an LW4410 file built from its layout: the record type at column 1 and each text at
// its 1-based column, blanks between, at least `width` long. For the demo and the tests.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace qor::lwtext {

inline std::string line(char type, std::initializer_list<std::pair<int, std::string>> fields, int width = 0)
{
    std::string l(size_t(std::max(width, 1)), ' ');
    l[0] = type;
    for (const auto& [column, text] : fields) {
        const size_t end = size_t(column - 1) + text.size();
        if (l.size() < end)
            l.resize(end, ' ');
        l.replace(size_t(column - 1), text.size(), text);
    }
    return l;
}

} // namespace qor::lwtext
