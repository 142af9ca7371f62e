/*
 * Reads the tips file anew on every call, keeping no state. lines() loads and decodes the whole
 * file, count() takes the tip total from its third line, and tip() scans for a numbered marker and
 * returns the line after it.
 */
#include "TipsFile.h"

#include "common/Error.h"
#include "common/TextLines.h"
#include "common/TextTrim.h"
#include "retrieval/TextDecoding.h"

#include <QFile>
#include <QStringDecoder>

namespace bf
{

QStringList TipsFile::lines() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The tips file \"%1\" cannot be read: %2.")
                        .arg(m_path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll can fail after a successful open; the device error turns that into the same message
    // as a failed open.
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("The tips file \"%1\" cannot be read: %2.")
                        .arg(m_path, f.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Invalid UTF-8 anywhere makes the whole file be decoded again as Windows-1252, never a mix of
    // both.
    if (utf8.hasError())
        text = TextDecoding::decode(bytes, QByteArrayLiteral("windows-1252"));
    return splitLines(text);
}

int TipsFile::count() const
{
    const QStringList all = lines();
    bool ok = false;
    // A file of fewer than three lines leaves ok false and throws like a non-number; "12" gives
    // 12, while "0" or "-3" throw.
    const int n = all.size() >= 3 ? trimControls(all.at(2)).toInt(&ok) : 0;
    if (!ok || n < 1)
        throw Error(QStringLiteral("The tips file \"%1\" does not hold the number of tips on its "
                                   "third line.")
                        .arg(m_path));
    return n;
}

std::optional<QString> TipsFile::tip(int n) const
{
    const QString marker = QLatin1Char('#') + QString::number(n) + QLatin1Char('%');
    const QStringList all = lines();
    bool previousWasMarker = false;
    for (const QString &line : all) {
        const QString trimmed = trimControls(line);
        // Only the first marker counts: the line right after it is returned or refused, and the
        // scan stops there.
        if (previousWasMarker) {
            if (trimmed.contains(QLatin1Char('#')))
                return std::nullopt;
            return line;
        }
        previousWasMarker = trimmed.contains(marker);
    }
    return std::nullopt;
}

} // namespace bf
