/*
 * Builds test messages from LF-terminated byte strings and converts them to CR LF as the last
 * step. The header function gives shared header lines with no blank line after them. The plain,
 * multipart/alternative and multipart/mixed builders append MIME headers, the blank line and the
 * body, then pass the whole message through crlf.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Builds real-looking test messages with CR LF line ends.
namespace TestMail
{

struct Attachment {
    QByteArray fileName;
    QByteArray content;
    // This type is used unless the test names another.
    QByteArray type = "application/octet-stream";
};

// Collapsing CR LF to LF first keeps input that is already CR LF from becoming CR CR LF. For
// example, "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
inline QByteArray crlf(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    return text;
}

inline QByteArray header(const QByteArray &subject,
                         const QByteArray &from = "Anna Berg <anna@example.org>")
{
    // The Message-ID takes the first 20 hex characters of the subject, which is its first 10
    // bytes. Subjects that differ within their first 10 bytes therefore get different IDs.
    return "Received: from mail.example.org (mail.example.org [192.0.2.10])\n"
           "\tby mx.example.net; Tue, 3 Mar 2009 14:05:09 +0100\n"
           "Message-ID: <" +
           subject.toHex().left(20) +
           "@example.org>\n"
           "Date: Tue, 3 Mar 2009 14:05:09 +0100\n"
           "From: " +
           from +
           "\n"
           "To: Tom Clark <tom@example.net>\n"
           "Subject: " +
           subject + "\n";
}

inline QByteArray plain(const QByteArray &subject,
                        const QByteArray &body = "Hello,\n\nsee you at noon.\n")
{
    return crlf(header(subject) +
                "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\n" + body);
}

inline QByteArray textAndHtml(const QByteArray &subject, const QByteArray &text,
                              const QByteArray &html)
{
    return crlf(header(subject) +
                "MIME-Version: 1.0\n"
                "Content-Type: multipart/alternative; boundary=\"alt\"\n\n"
                "--alt\nContent-Type: text/plain; charset=utf-8\n\n" +
                text +
                "\n"
                "--alt\nContent-Type: text/html; charset=utf-8\n\n" +
                html + "\n--alt--\n");
}

inline QByteArray withAttachments(const QByteArray &subject, const QByteArray &text,
                                  const QList<Attachment> &attachments)
{
    QByteArray m = header(subject) +
                   "MIME-Version: 1.0\n"
                   "Content-Type: multipart/mixed; boundary=\"mix\"\n\n"
                   "--mix\nContent-Type: text/plain; charset=us-ascii\n\n" +
                   text + "\n";
    for (const Attachment &a : attachments) {
        // The file name goes into both the Content-Type name and the Content-Disposition filename,
        // written as given.
        m += "--mix\nContent-Type: " + a.type + "; name=\"" + a.fileName +
             "\"\n"
             "Content-Transfer-Encoding: base64\n"
             "Content-Disposition: attachment; filename=\"" +
             a.fileName + "\"\n\n";
        const QByteArray b64 = a.content.toBase64();
        // The base64 text is wrapped at 76 characters a line, so 120 characters become lines of 76
        // and 44.
        for (qsizetype i = 0; i < b64.size(); i += 76)
            m += b64.mid(i, 76) + "\n";
    }
    m += "--mix--\n";
    return crlf(m);
}

} // namespace TestMail
