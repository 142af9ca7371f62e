/*
 * A QSyntaxHighlighter that lives as a named child of the document it underlines. attach() makes
 * at most one per document, of() finds it by name, and detach() unhooks and deletes it. The
 * checker's changed signal re-highlights the whole document. highlightBlock() underlines the
 * unknown words of one block with a wavy line in the checker's colour.
 */
#include "SpellHighlighter.h"

#include "compose/SpellChecker.h"
#include "compose/SpellWordSplitter.h"
#include "settings/ColorText.h"

#include <QTextDocument>

namespace bf
{

SpellHighlighter::SpellHighlighter(QTextDocument *document, SpellChecker &checker)
    : QSyntaxHighlighter(static_cast<QObject *>(document)), m_checker(&checker)
{
    setObjectName(QStringLiteral("spellHighlighter"));
    // Any change of the checker re-runs highlightBlock() for every block.
    connect(&checker, &SpellChecker::changed, this, &SpellHighlighter::rehighlight);
}

SpellHighlighter *SpellHighlighter::of(const QTextDocument *document)
{
    return document ? document->findChild<SpellHighlighter *>(QStringLiteral("spellHighlighter"),
                                                              Qt::FindDirectChildrenOnly)
                    : nullptr;
}

SpellHighlighter *SpellHighlighter::attach(QTextDocument *document, SpellChecker &checker)
{
    if (!document)
        return nullptr;
    // A second attach returns the existing highlighter and ignores the checker passed in.
    if (SpellHighlighter *existing = of(document))
        return existing;
    auto *highlighter = new SpellHighlighter(document, checker);
    // setDocument installs the highlighter on the document; rehighlight then underlines the
    // existing text at once.
    highlighter->setDocument(document);
    highlighter->rehighlight();
    return highlighter;
}

void SpellHighlighter::detach(QTextDocument *document)
{
    if (SpellHighlighter *h = of(document)) {
        // Unhooking before delete leaves the document with its underlines cleared.
        h->setDocument(nullptr); // takes the underlines away
        delete h;
    }
}

void SpellHighlighter::highlightBlock(const QString &text)
{
    // m_checker is a QPointer, so it is null once the checker is destroyed, and then no block gets
    // underlines.
    const SpellChecker *checker = m_checker.data();
    // Returning without setFormat leaves the block with no underlines, which is how switching
    // automatic checking off clears them.
    if (!checker || !checker->options().autoSpellCheck || !checker->hasDictionary())
        return;
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    // The colour is one packed value that ColorText splits into red, green and blue.
    const quint32 c = checker->underlineColor();
    format.setUnderlineColor(QColor(ColorText::red(c), ColorText::green(c), ColorText::blue(c)));
    for (const SpellWordSplitter::Word &w : SpellWordSplitter::split(text)) {
        if (!checker->isKnown(QStringView(text).sliced(w.start, w.length)))
            setFormat(int(w.start), int(w.length), format);
    }
}

} // namespace bf
