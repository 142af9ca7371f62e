#include "ListHeaders.h"

namespace bf
{

namespace
{

template <typename Char> struct Tags;

template <> struct Tags<char> {
    static constexpr std::string_view from = "From: ";
    static constexpr std::string_view subject = "Subject: ";
    static constexpr std::string_view date = "Date: ";
    static QString text(std::string_view s)
    {
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
};

template <> struct Tags<char16_t> {
    static constexpr std::u16string_view from = u"From: ";
    static constexpr std::u16string_view subject = u"Subject: ";
    static constexpr std::u16string_view date = u"Date: ";
    static QString text(std::u16string_view s)
    {
        return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
    }
};

template <typename Char>
bool takeAfter(std::basic_string_view<Char> line, std::basic_string_view<Char> tag, QString &out)
{
    const size_t at = line.find(tag);
    if (at == std::basic_string_view<Char>::npos)
        return false;
    out += Tags<Char>::text(line.substr(at + tag.size()));
    return true;
}

template <typename Char> ListHeaders parseBlock(std::basic_string_view<Char> block)
{
    using T = Tags<Char>;
    ListHeaders h;
    const size_t n = block.size();
    size_t start = 0;
    while (start <= n) {
        size_t end = start;
        while (end < n && block[end] != Char('\r') && block[end] != Char('\n'))
            ++end;
        const auto line = block.substr(start, end - start);
        if (!takeAfter(line, T::from, h.from) && !takeAfter(line, T::subject, h.subject))
            takeAfter(line, T::date, h.date);
        if (end >= n)
            break;
        // CR LF is one line end; a lone CR or LF is one as well.
        start = end +
                ((block[end] == Char('\r') && end + 1 < n && block[end + 1] == Char('\n')) ? 2 : 1);
    }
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

} // namespace bf
