#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace bf
{

// The tips file (tips.txt): lines 1 and 2 are not read; line 3 is the number
// of tips N; then each tip is a marker line holding "#" + its number + "%"
// anywhere in it, followed directly by one line with the tip's text, which
// holds no "#". The file is plain 8-bit text: UTF-8, or Windows-1252 when it
// is not valid UTF-8.
class TipsFile
{
public:
    explicit TipsFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // N, from line 3. Throws bf::Error with a message naming the file when it
    // cannot be read or line 3 is not a number of at least 1.
    int count() const;

    // The text of tip n: the line after the first line whose trimmed text
    // holds "#" + n + "%" (so tip 2's marker is not found in "#12%"), as it
    // stands (untrimmed). Nothing when there is no such marker, when the file
    // ends after it, or when the line after it holds "#". Throws bf::Error
    // when the file cannot be read.
    std::optional<QString> tip(int n) const;

    // The tip after `current` among 1..count: count is followed by 1.
    static int advance(int current, int count) { return current >= count ? 1 : current + 1; }

private:
    QStringList lines() const;

    QString m_path;
};

} // namespace bf
