/*
 * Walks a plain-text editor's document block by block and splits each block into words. For every
 * word the checker does not know, it selects the word, asks the Ask callback and acts on the
 * answer. A BusyCursor keeps the wait cursor up for the run and lifts it while a question is
 * shown. position marks how far the text has been checked, so a block that a replacement changed
 * is split again and its earlier words are skipped.
 */
#include "SpellCheckRun.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "compose/SpellChecker.h"
#include "compose/SpellWordSplitter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace bf
{

namespace
{

// The busy cursor for the length of a run, taken away while a question is
// on screen.
class BusyCursor
{
public:
    // Set in the constructor and unset in the destructor; m_set keeps each override paired with
    // exactly one restore, however often set() and unset() are called.
    explicit BusyCursor(bool on) : m_on(on) { set(); }
    ~BusyCursor() { unset(); }
    void set()
    {
        // With showHourglass off, m_on is false and the cursor is never changed.
        if (m_on && !m_set) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    void unset()
    {
        if (m_set) {
            QGuiApplication::restoreOverrideCursor();
            m_set = false;
        }
    }

private:
    bool m_on;
    bool m_set = false;
};

} // namespace

SpellCheckRun::SpellCheckRun(SpellChecker &checker, Ask ask, Dialogs *dialogs)
    : m_checker(checker), m_ask(std::move(ask)), m_dialogs(dialogs)
{
}

bool SpellCheckRun::run(QPlainTextEdit *editor)
{
    if (!m_checker.hasDictionary())
        throw Error(QStringLiteral("No dictionary is loaded."));
    BusyCursor busy(m_checker.options().showHourglass);
    QTextDocument *document = editor->document();
    // A copy of the editor's cursor, so it moves with the insertions made through other cursors on
    // the same document and can be put back afterwards.
    const QTextCursor caret = editor->textCursor(); // follows the edits below
    if (document->toPlainText().trimmed().isEmpty())
        return true;

    int position = 0; // everything before it has been checked
    QTextBlock block = document->begin();
    while (block.isValid()) {
        const QString text = block.text();
        const int blockStart = block.position();
        bool changed = false;
        for (const SpellWordSplitter::Word &w : SpellWordSplitter::split(text)) {
            const int start = blockStart + int(w.start);
            // Skips words that end before position, that is, words already handled before a
            // replacement made this block be split again.
            if (start < position)
                continue;
            const QString word = text.mid(w.start, w.length);
            if (m_checker.isKnown(word))
                continue;
            QTextCursor selection(document);
            selection.setPosition(start);
            selection.setPosition(start + int(w.length), QTextCursor::KeepAnchor);
            // The unknown word is selected in the editor and scrolled into view, so the user sees
            // it while answering.
            editor->setTextCursor(selection);
            editor->ensureCursorVisible();

            // The normal cursor is shown for the question and the wait cursor taken up again after
            // it.
            busy.unset();
            const SpellDecision decision = m_ask(word, m_checker.suggestions(word));
            busy.set();
            // Checking resumes after the word; for example, a word at 10 of length 4 gives 14.
            position = start + int(w.length);
            switch (decision.answer) {
            case SpellAnswer::Abort:
                editor->setTextCursor(caret);
                return false;
            case SpellAnswer::IgnoreOnce:
                break;
            case SpellAnswer::IgnoreAll:
                m_checker.ignoreAll(word);
                break;
            case SpellAnswer::Change:
                // Replaces the selected word as one edit; position becomes the end of the inserted
                // text, so "teh" at 10 replaced by "the" gives 13.
                selection.insertText(decision.replacement);
                position = selection.position();
                changed = true;
                break;
            case SpellAnswer::Add:
                // A failed Add is shown when there are dialogs, and the run goes on with the next
                // word.
                try {
                    m_checker.add(word);
                } catch (const Error &e) {
                    if (m_dialogs)
                        m_dialogs->message(e.message(), applicationTitle(), Dialogs::Icon::Error,
                                           Dialogs::Ok);
                }
                break;
            }
            // After a change, the word offsets of this block are stale, so the loop leaves the
            // block and it is found again from position.
            if (changed)
                break;
        }
        // After a change the line's words are found again from the position
        // after the replacement.
        block = changed ? document->findBlock(position) : block.next();
    }
    // On a normal end, as on Abort, the caret goes back to where it was.
    editor->setTextCursor(caret);
    return true;
}

} // namespace bf
