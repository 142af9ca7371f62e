/*
 * Turns a parsed message into a plain text report, one line per field, and is stable, so the same
 * message always gives the same text. Three lambdas share the output list: one formats a single
 * address, one joins an address list, and one appends a text's lines indented by "  | ". Header
 * fields come first, then one entry per part, then the body lines, then the problems. The lines
 * are joined with newlines, and the result ends with one.
 */
#pragma once

#include "common/TextLines.h"
#include "retrieval/ReceivedMessage.h"
#include "retrieval/TextDecoding.h"

#include <QCryptographicHash>
#include <QStringList>

// A readable, stable text of everything the parser found in a message, for
// the golden files beside the fixtures. Long texts are cut so that a golden
// file stays reviewable: at most 40 lines of 160 characters per text.
inline QString dumpMessage(const bf::ReceivedMessage &m)
{
    QStringList out;
    // An empty address gives an empty string, so a missing sender shows as a bare "sender: " and
    // not as " | ".
    auto address = [](const bf::ReceivedAddress &a) {
        return a.isEmpty() ? QString() : a.name + QStringLiteral(" | ") + a.address;
    };
    auto addresses = [&](const bf::PackedAddressList &list) {
        QStringList items;
        for (qsizetype i = 0; i < list.size(); ++i)
            items.append(address(list.at(i)));
        return items.join(QStringLiteral(" ; "));
    };
    auto lines = [&](const QStringList &text) {
        // With 55 lines, 40 are shown and the note "... (15 more lines)" follows.
        const int shown = std::min<int>(int(text.size()), 40);
        for (int i = 0; i < shown; ++i) {
            QString line = text.at(i);
            // Each character below 0x20 is moved into the Unicode Control Pictures block, so a tab
            // (0x09) becomes U+2409. A stray control character then stays visible and cannot break
            // a dump line.
            for (QChar &c : line)
                if (c.unicode() < 0x20)
                    c = QChar(0x2400 + c.unicode()); // control pictures
            // The note gives the length of the original line. The replacement above swaps one
            // character for one, so a 200-character line prints its first 160 characters and then
            // "... (200 characters)".
            if (line.size() > 160)
                line =
                    line.left(160) + QStringLiteral("... (%1 characters)").arg(text.at(i).size());
            out.append(QStringLiteral("  | ") + line);
        }
        if (text.size() > shown)
            out.append(QStringLiteral("  ... (%1 more lines)").arg(text.size() - shown));
    };

    out.append(QStringLiteral("header lines: %1").arg(m.rawHeaderLines().size()));
    out.append(QStringLiteral("from: ") + address(m.from));
    out.append(QStringLiteral("from display: ") + m.fromDisplay());
    out.append(QStringLiteral("sender: ") + address(m.sender));
    out.append(QStringLiteral("to: ") + addresses(m.to));
    out.append(QStringLiteral("cc: ") + addresses(m.cc));
    out.append(QStringLiteral("reply-to: ") + addresses(m.replyTo));
    out.append(QStringLiteral("notification-to: ") + address(m.dispositionNotificationTo));
    out.append(QStringLiteral("subject: ") + m.subject);
    out.append(QStringLiteral("organization: ") + m.organization);
    out.append(QStringLiteral("references: ") + m.references);
    // A missing or unparsable date prints "(none)" so that the line is always present.
    out.append(QStringLiteral("date: ") +
               (m.date.isValid() ? m.date.toString(Qt::ISODate) : QStringLiteral("(none)")));
    out.append(QStringLiteral("priority: %1").arg(int(m.priority)));
    out.append(QStringLiteral("content-type: ") + m.contentType + QStringLiteral(" | charset: ") +
               m.charset + QStringLiteral(" | encoding: ") + m.contentTransferEncoding);
    for (int i = 0; i < m.parts.size(); ++i) {
        const bf::ReceivedPart &p = m.parts.at(i);
        // Attachments show their size and the MD5 of their content, never the content itself, so
        // binary data stays out of the golden file.
        if (p.isAttachment()) {
            out.append(
                QStringLiteral("part %1: attachment %2 name=\"%3\" fallback=\"%4\" bytes=%5 md5=%6")
                    .arg(i + 1)
                    .arg(p.contentType, p.fileName, p.fallbackName)
                    .arg(p.content.size())
                    .arg(QString::fromLatin1(
                        QCryptographicHash::hash(p.content, QCryptographicHash::Md5).toHex())));
        } else {
            out.append(QStringLiteral("part %1: text %2 charset=%3")
                           .arg(i + 1)
                           .arg(p.contentType, p.charset));
            // Text parts go through the same 40-line and 160-character cut as the body.
            lines(bf::splitLines(p.text));
        }
    }
    out.append(QStringLiteral("body lines: %1").arg(m.bodyLines().size()));
    lines(m.bodyLines());
    out.append(QStringLiteral("problems: ") + m.problems.join(QStringLiteral("; ")));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
