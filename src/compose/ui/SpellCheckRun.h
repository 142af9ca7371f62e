#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPlainTextEdit;

namespace bf
{

class Dialogs;
class SpellChecker;

// The answers to an unknown word.
enum class SpellAnswer { Abort, IgnoreOnce, IgnoreAll, Change, Add };

struct SpellDecision {
    SpellAnswer answer = SpellAnswer::IgnoreOnce;
    QString replacement; // for Change
};

// One check of an editor's whole text ("Spell check.."): walks its words from
// the start, selects each word the checker does not know and asks what to do
// with it; a change is one undoable edit. The caret is put back where it was
// (moved along with the edits) when the run ends, also after Abort.
class SpellCheckRun
{
public:
    using Ask = std::function<SpellDecision(const QString &word, const QStringList &suggestions)>;

    // dialogs shows a word list that Add could not write (the word is still
    // added for the run); without it such a failure is not shown.
    SpellCheckRun(SpellChecker &checker, Ask ask, Dialogs *dialogs = nullptr);

    // Throws bf::Error "No dictionary is loaded." when the checker has none.
    // True when the run reached the end (a blank text at once), false after
    // Abort, which leaves the text as changed so far.
    bool run(QPlainTextEdit *editor);

private:
    SpellChecker &m_checker;
    Ask m_ask;
    Dialogs *m_dialogs;
};

} // namespace bf
