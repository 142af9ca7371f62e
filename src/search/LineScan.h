#pragma once

#include <string_view>

namespace bf
{

// Calls f(line) for each line of stored text, in order, until f returns true;
// returns whether it did. A line ends at CR LF, at a lone CR or at a lone LF.
template <typename F> bool anyLine(std::string_view text, F &&f)
{
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n) {
        size_t end = pos;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (f(text.substr(pos, end - pos)))
            return true;
        pos = end;
        if (pos < n && text[pos] == '\r')
            ++pos;
        if (pos < n && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r'))
            ++pos;
    }
    return false;
}

inline bool holds(std::string_view line, std::string_view label)
{
    return line.find(label) != std::string_view::npos;
}

} // namespace bf
