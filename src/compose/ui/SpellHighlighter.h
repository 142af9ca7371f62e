#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace bf
{

class SpellChecker;

// Checking while the user types: every word of the document that the checker
// does not know gets a wavy underline in the checker's underline colour, as
// long as automatic checking is on. Only the line being edited is looked at
// again while typing; a change of the checker's options, colour, dictionary
// or words underlines the whole document again.
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // The document's highlighter, made on the first call (a child of the
    // document, so it goes with it). The document is underlined at once.
    static SpellHighlighter *attach(QTextDocument *document, SpellChecker &checker);
    // Takes the underlining off the document; nothing happens without one.
    static void detach(QTextDocument *document);
    // The document's highlighter, or null.
    static SpellHighlighter *of(const QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    SpellHighlighter(QTextDocument *document, SpellChecker &checker);

    QPointer<SpellChecker> m_checker;
};

} // namespace bf
