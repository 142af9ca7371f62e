#include "ListHeaders.h"

#include <algorithm>
#include <cstring>

namespace bf
{

namespace
{

template <typename Char> struct Tags;

template <> struct Tags<char> {
    static constexpr std::string_view from = "From";
    static constexpr std::string_view subject = "Subject";
    static constexpr std::string_view date = "Date";
    static QString text(std::string_view s)
    {
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
};

template <> struct Tags<char16_t> {
    static constexpr std::u16string_view from = u"From";
    static constexpr std::u16string_view subject = u"Subject";
    static constexpr std::u16string_view date = u"Date";
    static QString text(std::u16string_view s)
    {
        return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
    }
};

const char *findChar(const char *from, const char *to, char c)
{
    const void *p = std::memchr(from, c, size_t(to - from));
    return p ? static_cast<const char *>(p) : to;
}

const char16_t *findChar(const char16_t *from, const char16_t *to, char16_t c)
{
    return std::find(from, to, c);
}

template <typename Char>
bool endsWith(const Char *begin, const Char *at, std::basic_string_view<Char> word)
{
    return size_t(at - begin) >= word.size() &&
           std::equal(word.begin(), word.end(), at - word.size());
}

enum Field { FromField, SubjectField, DateField };

// Calls sink(field, piece) for every piece the block adds to a field.
template <typename Char, typename Sink>
void scanBlock(std::basic_string_view<Char> block, Sink &&sink)
{
    using T = Tags<Char>;
    const Char *p = block.data();
    const Char *const end = p + block.size();
    // The next CR and the next LF, each found once: a block with only one
    // kind of line end is still read in one pass.
    const Char *nextCr = findChar(p, end, Char('\r'));
    const Char *nextLf = findChar(p, end, Char('\n'));
    for (;;) {
        if (nextCr < p)
            nextCr = findChar(p, end, Char('\r'));
        if (nextLf < p)
            nextLf = findChar(p, end, Char('\n'));
        const Char *lineEnd = std::min(nextCr, nextLf);

        // Every "From: ", "Subject: " or "Date: " in the line has its colon
        // followed by a blank and preceded by the name: look at the colons
        // only, and keep the first place of each name.
        const Char *from = nullptr;
        const Char *subject = nullptr;
        const Char *date = nullptr;
        for (const Char *c = findChar(p, lineEnd, Char(':')); c < lineEnd;
             c = findChar(c + 1, lineEnd, Char(':'))) {
            if (c + 1 >= lineEnd || c[1] != Char(' '))
                continue;
            if (!from && endsWith(p, c, T::from))
                from = c + 2;
            else if (!subject && endsWith(p, c, T::subject))
                subject = c + 2;
            else if (!date && endsWith(p, c, T::date))
                date = c + 2;
        }
        if (from)
            sink(FromField, std::basic_string_view<Char>(from, size_t(lineEnd - from)));
        else if (subject)
            sink(SubjectField, std::basic_string_view<Char>(subject, size_t(lineEnd - subject)));
        else if (date)
            sink(DateField, std::basic_string_view<Char>(date, size_t(lineEnd - date)));

        if (lineEnd >= end)
            break;
        // CR LF is one line end; a lone CR or LF is one as well.
        p = lineEnd +
            ((*lineEnd == Char('\r') && lineEnd + 1 < end && lineEnd[1] == Char('\n')) ? 2 : 1);
    }
}

template <typename Char> ListHeaders parseBlock(std::basic_string_view<Char> block)
{
    ListHeaders h;
    QString *fields[] = {&h.from, &h.subject, &h.date};
    scanBlock(block, [&fields](Field f, std::basic_string_view<Char> piece) {
        *fields[f] += Tags<Char>::text(piece);
    });
    return h;
}

} // namespace

ListHeaders ListHeaders::parse(QStringView block)
{
    return parseBlock(std::u16string_view(reinterpret_cast<const char16_t *>(block.utf16()),
                                          size_t(block.size())));
}

ListHeaders ListHeaders::parseUtf8(std::string_view block)
{
    return parseBlock(block);
}

void ListHeaders::collectUtf8(std::string_view block, std::string &from, std::string &subject,
                              std::string &date)
{
    from.clear();
    subject.clear();
    date.clear();
    std::string *fields[] = {&from, &subject, &date};
    scanBlock(block, [&fields](Field f, std::string_view piece) { fields[f]->append(piece); });
}

} // namespace bf
