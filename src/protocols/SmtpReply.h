#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace bf
{

// One SMTP reply, single or multi-line (RFC 5321 4.2):
//
//   reply      = *( code "-" [text] CRLF ) code [ SP text ] CRLF
//   code       = 3DIGIT
//
// The lines are fed one at a time; the reply is complete after the line whose
// fourth character is not "-".
class SmtpReply
{
public:
    // Adds one line (without its CR LF). Throws bf::Error for a line that does
    // not start with a three-digit code, or whose code differs from the
    // earlier lines of the reply.
    void addLine(const QByteArray &line);

    bool isComplete() const { return m_complete; }
    int code() const { return m_code; }
    // The text of each line, without code and separator.
    const QList<QByteArray> &lines() const { return m_lines; }
    // The reply text as the user reads it: the lines' texts joined by line
    // breaks, or the whole reply when the server gave no text.
    QString text() const;

private:
    int m_code = 0;
    bool m_complete = false;
    QList<QByteArray> m_lines;
};

} // namespace bf
