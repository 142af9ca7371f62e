/*
 * Provides the plain-text body editor with a line-number gutter, auto indent, tabs typed as
 * blanks, an Insert toggle and a red right-edge line. The Gutter child sits in a left viewport
 * margin. updateGutterWidth sizes that margin from the block count whenever the count or the
 * widget size changes, and the editor's updateRequest signal scrolls or repaints the gutter along
 * with the text. paintGutter walks the visible blocks from firstVisibleBlock and numbers each from
 * 1. Word wrap and the gutter are always switched on and off together.
 */
#include "ComposerEditor.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

namespace bf
{

// A bare child widget that takes its width from gutterWidth() and delegates its painting to the
// editor.
class ComposerEditor::Gutter : public QWidget
{
public:
    explicit Gutter(ComposerEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->gutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }

private:
    ComposerEditor *m_editor;
};

// Courier New, 10 point; where it is missing, the system's fixed-pitch font
// at the same size.
static QFont editorFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // When "Courier New" resolves to a font that is not fixed-pitch, QFontInfo reports it, and the
    // system fixed font at 10 points replaces it.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

ComposerEditor::ComposerEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("bodyEditor"));
    setFont(editorFont());
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    m_gutter = new Gutter(this);
    // A growing block count can add a digit and so widen the margin; updateRequest keeps the
    // gutter in step with scrolling and repainting.
    connect(this, &QPlainTextEdit::blockCountChanged, this, &ComposerEditor::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &ComposerEditor::updateGutter);
    // Comes last because setWordWrap shows and sizes m_gutter, which must already exist.
    setWordWrap(true);
}

void ComposerEditor::setWordWrap(bool on)
{
    m_wordWrap = on;
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_gutter->setVisible(on);
    updateGutterWidth();
}

int ComposerEditor::gutterWidth() const
{
    if (!m_wordWrap)
        return 0;
    // At least two digits are reserved. For example, 1234 blocks: n=1234 gives 3 and n=123 gives
    // 4, then 12 stops the loop, so the width is 8 pixels plus four '9' advances; 1 to 99 blocks
    // keep 2 digits.
    int digits = 2;
    for (int n = std::max(1, blockCount()); n >= 100; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void ComposerEditor::updateGutterWidth()
{
    // The margin is reserved first; the gutter then covers its left strip over the full height of
    // the contents rectangle.
    setViewportMargins(gutterWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void ComposerEditor::updateGutter(const QRect &rect, int dy)
{
    // A nonzero dy means the text scrolled by that many pixels, so the gutter scrolls the same
    // amount; otherwise only the strip that changed is repainted.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void ComposerEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The gutter's height must follow the new contents rectangle.
    updateGutterWidth();
}

void ComposerEditor::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(m_gutter->width() - 1, event->rect().top(), m_gutter->width() - 1,
                     event->rect().bottom());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    // The top of the first visible block in viewport coordinates: its document geometry shifted by
    // the scroll offset.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // Stops at the first block below the repainted area. Blocks above the area or hidden still
    // advance top, so the later numbers line up with their text.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        top += height;
        block = block.next();
    }
}

void ComposerEditor::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    // The right edge: where a line of RightEdge columns ends.
    QPainter painter(viewport());
    painter.setPen(QColor(Qt::red));
    // The scroll offset plus the document margin plus the width of 80 'm' characters. In a
    // fixed-pitch font every character is that wide, so the line falls where column 80 ends.
    const int x = int(contentOffset().x()) + int(document()->documentMargin()) +
                  fontMetrics().horizontalAdvance(QString(RightEdge, QLatin1Char('m')));
    painter.drawLine(x, 0, x, viewport()->height());
}

void ComposerEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Only a plain (or Alt) Insert toggles overwrite mode; with Shift or Ctrl the key goes on to
    // the base class.
    if (event->key() == Qt::Key_Insert && !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        setOverwriteMode(!overwriteMode());
        emit overwriteModeChanged(overwriteMode());
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // Auto indent: the new line starts with the blanks of the one before.
        QTextCursor cursor = textCursor();
        const QString text = cursor.block().text();
        qsizetype n = 0;
        // Only blanks left of the caret count. On "  ab" with the caret at the end, n is 2 and the
        // new line starts with two blanks; splitting "    x" at column 2 copies only 2.
        while (n < text.size() && n < cursor.positionInBlock() &&
               (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
            ++n;
        // One edit block, so replacing the selection, the line break and the indent undo in one
        // step.
        cursor.beginEditBlock();
        cursor.insertText(QStringLiteral("\n") + text.left(n));
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
        // Blanks up to the next multiple of 8: at column 3, 5 blanks are inserted; at column 8, a
        // full 8. Tab with any modifier goes on to the base class.
        const int column = textCursor().positionInBlock();
        insertPlainText(QString(TabWidth - column % TabWidth, QLatin1Char(' ')));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

int ComposerEditor::caretLine() const
{
    return textCursor().blockNumber() + 1;
}

int ComposerEditor::caretColumn() const
{
    return textCursor().positionInBlock() + 1;
}

void ComposerEditor::setCaret(int line, int column)
{
    // A line of 1 or less gives the first block, and a line past the end gives the last block.
    QTextBlock block = document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        block = document()->lastBlock();
    QTextCursor cursor(block);
    // The column is clamped to 0 .. length-1, where length counts the block's end. setCaret(2, 99)
    // on a second line "ab" therefore puts the caret after "b".
    cursor.setPosition(block.position() + std::clamp(column - 1, 0, int(block.length()) - 1));
    setTextCursor(cursor);
}

QStringList ComposerEditor::lines() const
{
    QStringList list;
    const QString text = toPlainText();
    // An empty body gives no lines at all rather than one empty line; a body that ends in a line
    // break gives a trailing empty entry.
    if (text.isEmpty())
        return list;
    return text.split(QLatin1Char('\n'));
}

void ComposerEditor::insertLines(const QStringList &lines)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Every line, the last included, gets a line break, so the caret ends at the start of the line
    // after the inserted text.
    for (const QString &line : lines)
        cursor.insertText(line + QLatin1Char('\n'));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

} // namespace bf
