#pragma once

#include <QString>
#include <QStringView>

namespace bf
{

// Trims blanks and control characters (everything up to U+0020) at both
// ends, as names that users type are tested.
inline QStringView trimControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The text itself, shared, when there is nothing to trim.
inline QString trimControls(const QString &text)
{
    const QStringView trimmed = trimControls(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

} // namespace bf
