/*
 * Checks each SMTP reply line as it arrives, collects the texts and the shared code, and builds
 * the text shown to the user.
 */
#include "SmtpReply.h"

#include "common/Error.h"

namespace bf
{

void SmtpReply::addLine(const QByteArray &line)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]) ||
        (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        throw Error(QStringLiteral("Invalid SMTP reply: \"%1\"").arg(QString::fromUtf8(line)));
    const int code = line.left(3).toInt();
    // Every line of a multi-line reply must repeat the first line's code; "250-a" followed by "251
    // b" throws.
    if (!m_lines.isEmpty() && code != m_code)
        throw Error(QStringLiteral("Invalid SMTP reply: \"%1\"").arg(QString::fromUtf8(line)));
    m_code = code;
    m_lines.append(line.mid(4));
    // A bare "250" or a line with a space as its fourth character ends the reply; "-" keeps it
    // open.
    m_complete = line.size() <= 3 || line[3] != '-';
}

QString SmtpReply::text() const
{
    QStringList texts;
    for (const QByteArray &line : m_lines)
        texts.append(QString::fromUtf8(line));
    QString result = texts.join(QLatin1Char('\n')).trimmed();
    // Text that is empty or only whitespace falls back to naming the code, e.g. "The server
    // replied 250."
    if (result.isEmpty())
        result = QStringLiteral("The server replied %1.").arg(m_code);
    return result;
}

} // namespace bf
