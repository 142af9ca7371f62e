/*
 * Builds the cells of one results-window row from a hit. cells and columnCaptions list the same
 * eight columns in the same order. setHeaderColumns walks the stored header block once, joins the
 * pieces for each column, and decodes each column only at the end.
 */
#include "SearchHit.h"

#include "retrieval/TextDecoding.h"
#include "search/LineScan.h"
#include "store/MessageRecord.h"

#include <string>

namespace bf
{

QString SearchHit::statusText() const
{
    return MessageRecord::statusCaption(status);
}

QString SearchHit::sizeText() const
{
    return MessageRecord::sizeText(characters);
}

QStringList SearchHit::cells() const
{
    return {mailbox, statusText(), from, to, subject, sentAt, attach, sizeText()};
}

QStringList SearchHit::columnCaptions()
{
    return {QStringLiteral("Mailbox"), QStringLiteral("Status"),  QStringLiteral("From"),
            QStringLiteral("To"),      QStringLiteral("Subject"), QStringLiteral("Sent at"),
            QStringLiteral("Attach"),  QStringLiteral("Msg size")};
}

namespace
{

QString shown(const std::string &bytes)
{
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Plain text skips the decoder; only text that may hold encoded words is decoded.
    if (!TextDecoding::mayHoldEncodedWords(std::string_view(bytes)))
        return text;
    return TextDecoding::decodeHeaderValue(text);
}

} // namespace

void SearchHit::setHeaderColumns(std::string_view hdrs)
{
    std::string f, t, s, d;
    const auto after = [](std::string_view line, size_t at, size_t labelSize) {
        return line.substr(at + labelSize);
    };
    anyLine(hdrs, [&](std::string_view line) {
        size_t at;
        if ((at = line.find("From: ")) != std::string_view::npos) {
            f.append(after(line, at, 6));
        } else if ((at = line.find("To: ")) != std::string_view::npos) {
            // A line such as "Reply-To: x" holds "-To: " and so adds to no column.
            if (!holds(line, "-To: "))
                t.append(after(line, at, 4));
        } else if ((at = line.find("Subject: ")) != std::string_view::npos) {
            s.append(after(line, at, 9));
        } else if ((at = line.find("Date: ")) != std::string_view::npos) {
            d.append(after(line, at, 6));
        }
        // The lambda always returns false, so every line is visited.
        return false;
    });
    from = shown(f);
    to = shown(t);
    subject = shown(s);
    sentAt = shown(d);
}

} // namespace bf
