/*
 * Splits mbox data line by line into messages, dropping separator lines and the blank line before
 * each, and unquoting quoted From lines.
 */
#include "MboxReader.h"

namespace bf::MboxReader
{

namespace
{

bool isQuotedFrom(const QByteArray &line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == '>')
        ++i;
    // Needs at least one '>': a line ">>From x" loses one and becomes ">From x".
    return i > 0 && line.mid(i, 5) == "From ";
}

bool isBlank(const QByteArray &line)
{
    return line == "\n" || line == "\r\n";
}

} // namespace

bool isMbox(const QByteArray &data)
{
    return data.startsWith("From ");
}

QList<QByteArray> split(const QByteArray &data)
{
    if (!isMbox(data))
        return {data};
    QList<QByteArray> messages;
    QByteArray current;
    bool inMessage = false;
    // Starts true so that a separator on the very first line counts.
    bool previousBlank = true;
    QByteArray pendingBlank; // a blank line that may precede a separator
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        // A last line without LF runs to the end of the data.
        end = end < 0 ? data.size() : end + 1;
        QByteArray line = data.mid(pos, end - pos);
        pos = end;
        if (previousBlank && line.startsWith("From ")) {
            if (inMessage)
                messages.append(current);
            current.clear();
            pendingBlank.clear();
            inMessage = true;
            previousBlank = false;
            continue;
        }
        if (!pendingBlank.isEmpty()) {
            current += pendingBlank;
            pendingBlank.clear();
        }
        previousBlank = isBlank(line);
        if (previousBlank) {
            // Held back: a separator next drops it, and any other line adds it first.
            pendingBlank = line;
            continue;
        }
        if (isQuotedFrom(line))
            line.remove(0, 1);
        current += line;
    }
    if (inMessage)
        messages.append(current);
    return messages;
}

} // namespace bf::MboxReader
