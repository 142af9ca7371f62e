#include "TextLines.h"

namespace bf
{

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinCrLf(const QStringList &lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QString withCrLf(const QString &text)
{
    QString out = text; // shared: copied only when something changes
    makeCrLf(out);
    return out;
}

void makeCrLf(QString &text)
{
    const qsizetype n = text.size();
    // Counts the characters the stored form adds: an LF after a lone CR, a
    // CR before a lone LF, CR LF after a last line without a line end.
    qsizetype added = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            else
                ++added;
        } else if (c == QLatin1Char('\n')) {
            ++added;
        }
    }
    const QChar last = n ? text.at(n - 1) : QChar();
    const bool closeLast = n && last != QLatin1Char('\r') && last != QLatin1Char('\n');
    if (added == 0 && !closeLast)
        return;

    // Grown at the end, then filled from the back: every character moves
    // only towards the end, so none is overwritten before it is read.
    const qsizetype total = n + added + (closeLast ? 2 : 0);
    text.resize(total);
    QChar *d = text.data();
    qsizetype to = total;
    const auto putLineEnd = [&] {
        d[--to] = QLatin1Char('\n');
        d[--to] = QLatin1Char('\r');
    };
    if (closeLast)
        putLineEnd();
    for (qsizetype i = n; i-- > 0;) {
        const QChar c = d[i];
        if (c == QLatin1Char('\n')) {
            putLineEnd();
            if (i > 0 && d[i - 1] == QLatin1Char('\r'))
                --i; // the CR of this CR LF
        } else if (c == QLatin1Char('\r')) {
            putLineEnd(); // a lone CR
        } else {
            d[--to] = c;
        }
    }
}

} // namespace bf
