#pragma once

#include <QPlainTextEdit>

namespace bf
{

// The composer's body editor: a plain-text editor in a fixed-pitch font with
// auto indent (a new line starts with the blanks of the line before), tabs
// typed as blanks up to the next tab stop, a red line at the right edge,
// undo and redo, drag-and-drop editing, and a gutter with line numbers that
// is shown together with word wrap. The Insert key switches between
// insertion and overwriting.
//
// It is a QPlainTextEdit, so whatever works on one (the spell checker, the
// print job) works on the body.
class ComposerEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int TabWidth = 8;
    static constexpr int RightEdge = 80; // columns

    explicit ComposerEditor(QWidget *parent = nullptr);

    // Word wrap on: long lines wrap and the gutter shows; off: neither.
    void setWordWrap(bool on);
    bool wordWrap() const { return m_wordWrap; }
    QWidget *gutter() const { return m_gutter; }
    int gutterWidth() const;

    // The caret's line and column, both counted from 1.
    int caretLine() const;
    int caretColumn() const;
    void setCaret(int line, int column);

    // The body's lines (the text split at its line ends).
    QStringList lines() const;
    // Inserts lines, each followed by a line break, at the caret in place of
    // the selection, as one undoable edit.
    void insertLines(const QStringList &lines);

signals:
    // The Insert key switched the typing mode.
    void overwriteModeChanged(bool overwrite);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Gutter;
    friend class Gutter;

    void paintGutter(QPaintEvent *event);
    void updateGutterWidth();
    void updateGutter(const QRect &rect, int dy);

    QWidget *m_gutter;
    bool m_wordWrap = true;
};

} // namespace bf
