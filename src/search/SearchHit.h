#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

namespace bf
{

// One message found by a search: where it lives and the eight cells of its
// row in the results window.
struct SearchHit {
    QString mailbox; // the mailbox as searched, trimmed
    qint64 id = 0;
    int status = 0; // READ as stored
    // From, To, Subject and Sent at by the results window's header-column
    // rule, decoded as the user reads them.
    QString from;
    QString to;
    QString subject;
    QString sentAt;
    QString attach;        // "no" or "yes " and the number of attachments
    qint64 characters = 0; // characters of the header block and the body

    QString idText() const { return QString::number(id); }
    QString statusText() const;
    QString sizeText() const;
    // "Mailbox", "Status", "From", "To", "Subject", "Sent at", "Attach", "Msg size".
    QStringList cells() const;
    static QStringList columnCaptions();

    // Fills from, to, subject and sentAt from a stored header block. Lines
    // are walked in order; for each line the first test that holds decides:
    //   contains "From: "     -> From    += text after its first "From: "
    //   contains "To: "       -> nothing when it also contains "-To: ",
    //                            else To += text after its first "To: "
    //   contains "Subject: "  -> Subject += text after its first "Subject: "
    //   contains "Date: "     -> Sent at += text after its first "Date: "
    // Labels are found anywhere in the line, with exact capitals; pieces are
    // joined with nothing between them; Cc lines are not shown.
    void setHeaderColumns(std::string_view hdrsUtf8);
};

} // namespace bf
