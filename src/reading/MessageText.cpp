#include "MessageText.h"

#include "common/TextTrim.h"
#include "retrieval/TextDecoding.h"
#include "store/MailboxNames.h"

namespace bf::MessageText
{

namespace
{

bool isContinuation(QStringView line)
{
    return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

// The lines of a header block given as lines.
class ListLines
{
public:
    explicit ListLines(const QStringList &lines) : m_lines(lines) {}
    bool atEnd() const { return m_next >= m_lines.size(); }
    QStringView peek() const { return m_lines.at(m_next); }
    QStringView take() { return m_lines.at(m_next++); }

private:
    const QStringList &m_lines;
    qsizetype m_next = 0;
};

// The lines of a header block given as its text, cut as splitLines cuts
// them, one at a time: a block of a million lines is not held again as a
// million strings.
class TextLines
{
public:
    explicit TextLines(QStringView text) : m_text(text) { cut(); }
    bool atEnd() const { return m_start >= m_text.size(); }
    QStringView peek() const { return m_text.mid(m_start, m_end - m_start); }
    QStringView take()
    {
        const QStringView line = peek();
        m_start = m_end;
        if (m_start < m_text.size()) {
            // Past the line end: CR LF, a lone CR or a lone LF.
            if (m_text.at(m_start) == QLatin1Char('\r') && m_start + 1 < m_text.size() &&
                m_text.at(m_start + 1) == QLatin1Char('\n'))
                ++m_start;
            ++m_start;
        }
        cut();
        return line;
    }

private:
    void cut()
    {
        m_end = m_start;
        while (m_end < m_text.size() && m_text.at(m_end) != QLatin1Char('\r') &&
               m_text.at(m_end) != QLatin1Char('\n'))
            ++m_end;
    }

    QStringView m_text;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

// headerValues over either kind of lines. The pieces and values are joined
// as they come, without a list of them: a To header may be folded over a
// quarter of a million lines.
template <typename Lines> QString valuesOf(Lines lines, const QString &name)
{
    QString result;
    bool first = true;
    while (!lines.atEnd()) {
        const QStringView line = lines.take();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0 || line.left(colon).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString value = trimControls(line.mid(colon + 1)).toString();
        while (!lines.atEnd() && isContinuation(lines.peek())) {
            value += QLatin1Char(' ');
            value += trimControls(lines.take());
        }
        if (first) {
            // Taken over, not copied, when it needs no trimming: a To header
            // may hold a quarter of a million addresses.
            result = trimmedName(value);
            first = false;
        } else {
            result += QLatin1String("\r\n");
            result += trimControls(value);
        }
    }
    return trimmedName(result);
}

template <typename Lines> QStringList summaryOf(const Lines &headerLines)
{
    // Shown decoded; the address lists stay readable as address lists, as
    // replying takes them over.
    using TextDecoding::Value;
    const auto shown = [&headerLines](const char *name, Value kind) {
        return TextDecoding::decodeHeaderValue(valuesOf(headerLines, QString::fromLatin1(name)),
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

} // namespace

QString headerValues(const QStringList &headerLines, const QString &name)
{
    return valuesOf(ListLines(headerLines), name);
}

QString headerValues(QStringView headerText, const QString &name)
{
    return valuesOf(TextLines(headerText), name);
}

QStringList headerSummary(const QStringList &headerLines)
{
    return summaryOf(ListLines(headerLines));
}

QStringList headerSummary(const QString &headerText)
{
    return summaryOf(TextLines(headerText));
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
