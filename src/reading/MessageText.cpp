#include "MessageText.h"

#include "common/TextTrim.h"
#include "retrieval/TextDecoding.h"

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

// Trims blanks and control characters at both ends of the text after
// `from`, where it stands.
void trimFrom(QString &text, qsizetype from)
{
    qsizetype end = text.size();
    while (end > from && text.at(end - 1).unicode() <= 0x20)
        --end;
    text.truncate(end);
    qsizetype begin = from;
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    text.remove(from, begin - from);
}

// headerValues over either kind of lines, written after `prefix`. The
// pieces and values are joined as they come, trimmed where they stand,
// without a list or a copy of them: a To header may be folded over a
// quarter of a million lines.
template <typename Lines>
QString valuesOf(Lines lines, const QString &name, const QString &prefix = QString())
{
    QString result = prefix;
    bool first = true;
    while (!lines.atEnd()) {
        const QStringView line = lines.take();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0 || line.left(colon).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!first)
            result += QLatin1String("\r\n");
        first = false;
        const qsizetype start = result.size();
        result += trimControls(line.mid(colon + 1));
        while (!lines.atEnd() && isContinuation(lines.peek())) {
            result += QLatin1Char(' ');
            result += trimControls(lines.take());
        }
        trimFrom(result, start);
    }
    trimFrom(result, prefix.size());
    return result;
}

template <typename Lines> QStringList summaryOf(const Lines &headerLines)
{
    // Shown decoded; the address lists stay readable as address lists, as
    // replying takes them over.
    using TextDecoding::Value;
    // "label" and the decoded values as one text, empty when there are
    // none. Made without a copy when nothing needs decoding: a To line may
    // hold a quarter of a million addresses.
    const auto shown = [&headerLines](const QString &label, const char *name, Value kind) {
        QString line = valuesOf(headerLines, QString::fromLatin1(name), label);
        const QStringView values = QStringView(line).sliced(label.size());
        if (values.isEmpty())
            return QString();
        if (!TextDecoding::mayHoldEncodedWords(values))
            return line;
        QString decoded = label;
        TextDecoding::appendHeaderValue(values, &decoded, kind);
        return decoded;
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
    QString from = shown(QStringLiteral("From: "), "From", Value::AddressList);
    add(from.isEmpty() ? QStringLiteral("Warning: No \"From\" field found") : std::move(from));
    QString to = shown(QStringLiteral("To: "), "To", Value::AddressList);
    add(to.isEmpty() ? QStringLiteral("Warning: No \"To\" field found!") : std::move(to));
    const QString subject = QStringLiteral("Subject: ");
    QString subjectLine = shown(subject, "Subject", Value::Text);
    add(subjectLine.isEmpty() ? subject : std::move(subjectLine));
    const QString date = QStringLiteral("Date: ");
    QString dateLine = shown(date, "Date", Value::Text);
    add(dateLine.isEmpty() ? date : std::move(dateLine));
    QString cc = shown(QStringLiteral("Cc: "), "Cc", Value::AddressList);
    if (!cc.isEmpty())
        add(std::move(cc));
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
