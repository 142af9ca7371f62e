#include "MessageText.h"

#include "retrieval/TextDecoding.h"
#include "store/MailboxNames.h"

namespace bf::MessageText
{

static bool isContinuation(const QString &line)
{
    return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

QString headerValues(const QStringList &headerLines, const QString &name)
{
    QStringList values;
    for (qsizetype i = 0; i < headerLines.size(); ++i) {
        const QString &line = headerLines.at(i);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0 || QStringView(line).left(colon).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList pieces{trimmedName(line.mid(colon + 1))};
        while (i + 1 < headerLines.size() && isContinuation(headerLines.at(i + 1)))
            pieces.append(trimmedName(headerLines.at(++i)));
        values.append(trimmedName(pieces.join(QLatin1Char(' '))));
    }
    return trimmedName(values.join(QLatin1String("\r\n")));
}

QStringList headerSummary(const QStringList &headerLines)
{
    // Shown decoded; the address lists stay readable as address lists, as
    // replying takes them over.
    using TextDecoding::Value;
    const auto shown = [&headerLines](const char *name, Value kind) {
        return TextDecoding::decodeHeaderValue(headerValues(headerLines, QString::fromLatin1(name)),
                                               kind);
    };
    // The values of several lines are joined by CR LF, so one label can stand
    // for several pane lines. Each value is let go once it is on its line:
    // a To line may hold a quarter of a million addresses.
    QStringList lines;
    const auto add = [&lines](QString text) {
        if (text.contains(QLatin1String("\r\n")))
            lines.append(text.split(QLatin1String("\r\n")));
        else
            lines.append(std::move(text));
    };
    {
        const QString from = shown("From", Value::AddressList);
        add(from.isEmpty() ? QStringLiteral("Warning: No \"From\" field found")
                           : QStringLiteral("From: ") + from);
    }
    {
        const QString to = shown("To", Value::AddressList);
        add(to.isEmpty() ? QStringLiteral("Warning: No \"To\" field found!")
                         : QStringLiteral("To: ") + to);
    }
    add(QStringLiteral("Subject: ") + shown("Subject", Value::Text));
    add(QStringLiteral("Date: ") + shown("Date", Value::Text));
    const QString cc = shown("Cc", Value::AddressList);
    if (!cc.isEmpty())
        add(QStringLiteral("Cc: ") + cc);
    lines.append(QString());
    return lines;
}

QString recipients(const QStringList &paneLines)
{
    const QLatin1String label("To: ");
    for (qsizetype i = 0; i < paneLines.size(); ++i) {
        const QString &line = paneLines.at(i);
        if (line.contains(QLatin1String("-To: ")) || !line.contains(label))
            continue;
        QString result = line.mid(line.indexOf(label) + label.size());
        // Lines without a ":" below the To line continue its list.
        for (qsizetype j = i + 1; j < paneLines.size(); ++j) {
            if (paneLines.at(j).contains(QLatin1Char(':')))
                break;
            result += paneLines.at(j);
        }
        return result;
    }
    return QString();
}

} // namespace bf::MessageText
