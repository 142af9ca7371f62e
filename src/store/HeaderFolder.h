#pragma once

#include <QString>
#include <QStringView>

#include <functional>

namespace bf
{

// Folds one header line at blanks, tabs and commas outside double quotes
// once it runs past column 78 (RFC 2822 2.2.3), taking the line in pieces
// of any size and handing the folded lines on as they are complete: a
// header naming a quarter of a million recipients is folded without being
// held whole, before or after. HeaderBlockGenerator::foldLine is this with
// the line in one piece.
//
// The scan follows the classic word-wrap of header lines: positions count
// from 1 as in the description of the rule. The break point is the last
// blank, tab or comma outside quotes (the break falls after it); once the
// column passes 78 and there is a break point in the current piece, the
// piece ends there, the blanks and line ends that follow are passed over,
// and a fold (CR LF blank) follows unless at most one character is left.
// An existing fold (CR LF blank) inside the line ends a piece as it is. The
// folded lines lose their trailing blanks, and lines left empty after the
// first are dropped, since an empty line would end the header block.
class HeaderFolder
{
public:
    using LineSink = std::function<void(QStringView line)>;

    explicit HeaderFolder(LineSink sink);

    void add(QStringView text);
    // The end of the line: the last lines go to the sink.
    void finish();

private:
    enum class Phase { Scan, Skip, AfterSkip };

    QChar at(qsizetype pos) const { return m_buffer.at(pos - m_bufferStart); }
    qsizetype last() const { return m_bufferStart + m_buffer.size() - 1; }
    void run(bool atEnd);
    void put(qsizetype from, qsizetype to); // the text of positions from..to
    void put(QStringView text);
    void endLine();

    LineSink m_sink;
    QString m_buffer; // the line from position m_bufferStart on
    qsizetype m_bufferStart = 1;
    Phase m_phase = Phase::Scan;
    qsizetype m_pos = 1;
    qsizetype m_linePos = 1;
    qsizetype m_breakPos = 0;
    qsizetype m_col = 1;
    bool m_quoted = false;
    bool m_existingBreak = false;
    // The folded text, cut into lines at CR LF.
    QString m_line;
    bool m_pendingCr = false;
    qsizetype m_lines = 0;
};

} // namespace bf
