/*
 * Folds one header line as a three-phase state machine; call add any number of times, then finish
 * once. Both run the scan as far as the look-ahead allows. put gathers the folded text and cuts it
 * at CR LF, and endLine trims each line and hands it to the sink. Positions count from 1 over the
 * whole line, but the buffer holds only the part from m_bufferStart on, so every read goes through
 * at().
 */
#include "HeaderFolder.h"

namespace bf
{

namespace
{

const qsizetype FoldColumn = 78;
const QString FoldBreak = QStringLiteral("\r\n ");

bool isBreakChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',');
}

bool isPassedOver(QChar c)
{
    return isBreakChar(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

HeaderFolder::HeaderFolder(LineSink sink) : m_sink(std::move(sink))
{
}

void HeaderFolder::add(QStringView text)
{
    m_buffer += text;
    run(false);
    // What lies before the current piece is never read again.
    const qsizetype done = m_linePos - m_bufferStart;
    // Trimming waits until 16384 characters are done, so the front of the buffer is moved rarely
    // rather than after every piece.
    if (done >= 1 << 14) {
        m_buffer.remove(0, done);
        m_bufferStart = m_linePos;
    }
}

void HeaderFolder::finish()
{
    run(true);
    put(m_linePos, last());
    // A lone CR left at the very end stays in the line as text.
    if (m_pendingCr)
        m_line += QLatin1Char('\r');
    m_pendingCr = false;
    endLine();
}

// Without the end of the line in view, a step waits for the characters it
// may look at: two past the one scanned (an existing fold), and past the
// blanks passed over after a break, one more (whether more than one
// character is left).
void HeaderFolder::run(bool atEnd)
{
    for (;;) {
        const qsizetype length = last();
        if (m_phase == Phase::Scan) {
            if (m_pos > length || (!atEnd && m_pos + 2 > length))
                return;
            const QChar c = at(m_pos);
            if (c == QLatin1Char('\r')) {
                if (!m_quoted) {
                    // Only CR LF blank counts as an existing fold; m_pos moves onto the blank,
                    // which becomes the break point.
                    m_existingBreak = m_pos + 2 <= length && at(m_pos + 1) == QLatin1Char('\n') &&
                                      at(m_pos + 2) == QLatin1Char(' ');
                    if (m_existingBreak) {
                        m_pos += FoldBreak.size() - 1;
                        m_breakPos = m_pos;
                    }
                }
            } else if (isBreakChar(c)) {
                if (!m_quoted)
                    m_breakPos = m_pos;
            } else if (c == QLatin1Char('"')) {
                m_quoted = !m_quoted;
            }
            ++m_pos;
            ++m_col;
            if (!m_quoted && (m_existingBreak || (m_col > FoldColumn && m_breakPos > m_linePos))) {
                // The column restarts at the characters since the break point: with the break at
                // position 70 and m_pos at 80, m_col becomes 10.
                m_col = m_pos - m_breakPos;
                put(m_linePos, m_breakPos);
                // When this step closed a quote, the passing over is left out and the fold
                // decision follows at once.
                m_phase = c != QLatin1Char('"') ? Phase::Skip : Phase::AfterSkip;
            }
        } else if (m_phase == Phase::Skip) {
            // Scanning resumes past these characters, so none of them becomes the next break
            // point.
            while (m_pos <= length && isPassedOver(at(m_pos)))
                ++m_pos;
            if (m_pos > length && !atEnd)
                return;
            m_phase = Phase::AfterSkip;
        } else {
            if (!atEnd && m_pos + 1 > length)
                return;
            // m_pos < length asks whether more than one character is left; an existing fold was
            // already written with its piece.
            if (!m_existingBreak && m_pos < length)
                put(FoldBreak);
            ++m_breakPos;
            m_linePos = m_breakPos;
            m_existingBreak = false;
            m_phase = Phase::Scan;
        }
    }
}

void HeaderFolder::put(qsizetype from, qsizetype to)
{
    if (to >= from)
        put(QStringView(m_buffer).sliced(from - m_bufferStart, to - from + 1));
}

void HeaderFolder::put(QStringView text)
{
    while (!text.isEmpty()) {
        if (m_pendingCr) {
            m_pendingCr = false;
            if (text.front() == QLatin1Char('\n')) {
                endLine();
                text = text.sliced(1);
                continue;
            }
            m_line += QLatin1Char('\r');
        }
        const qsizetype cr = text.indexOf(QLatin1Char('\r'));
        if (cr < 0) {
            m_line += text;
            return;
        }
        m_line += text.first(cr);
        // A CR at the end of the text is held until the next text shows whether an LF follows, so
        // a CR LF split between two add calls still ends a line.
        m_pendingCr = true;
        text = text.sliced(cr + 1);
    }
}

void HeaderFolder::endLine()
{
    QStringView line(m_line);
    while (!line.isEmpty() && (line.back() == QLatin1Char(' ') || line.back() == QLatin1Char('\t')))
        line.chop(1);
    // The first line goes out even when it is empty.
    if (m_lines == 0 || !line.isEmpty())
        m_sink(line);
    ++m_lines;
    m_line.resize(0);
}

} // namespace bf
