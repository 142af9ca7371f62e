// Fuzzes the HTML-to-text conversion (build and run: see CMakeLists.txt here).
// Each input is read twice: as UTF-8, the way bodies come from the store, and
// as raw UTF-16 code units, which reaches every code unit including lone
// surrogates and NUL. Besides crashes and sanitizer reports, it stops on a
// result of the wrong form or of a size out of proportion to the input.
#include "reading/HtmlToText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void check(const QString &html)
{
    const QString text = bf::htmlToText(html);

    // Line ends in the result are always CR LF pairs: the converted lines
    // hold no line ends of their own, and the source comes back re-joined.
    const qsizetype pairs = text.count(QLatin1StringView("\r\n"));
    if (text.count(u'\r') != pairs || text.count(u'\n') != pairs)
        std::abort();

    // Either the source came back (with CR LF line ends) or the text ends in
    // a line end.
    QString source = html;
    source.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    source.replace(u'\r', u'\n');
    source.replace(QLatin1StringView("\n"), QLatin1StringView("\r\n"));
    if (text != source && !text.endsWith(QLatin1StringView("\r\n")))
        std::abort();

    // Link targets may add up to 16 Mi characters and twice the source; every
    // other rule adds a bounded amount per source character.
    if (text.size() > 16 * 1024 * 1024 + 8 * html.size() + 16)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));

    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    check(QString::fromUtf16(units.data(), qsizetype(units.size())));
    return 0;
}
