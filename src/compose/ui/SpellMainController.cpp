/*
 * Owns the main window's single SpellChecker and the hidden spell-check dialog. It wires them into
 * every composer through ComposeController's hooks: a shown composer's body gets a
 * SpellHighlighter, a closed one loses it, and "Spell check.." runs a SpellCheckRun with the
 * dialog asking the questions.
 */
#include "SpellMainController.h"

#include "common/Dialogs.h"
#include "compose/SpellChecker.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/TNewMessageFrm.h"
#include "compose/ui/SpellCheckRun.h"
#include "compose/ui/SpellHighlighter.h"
#include "compose/ui/TSpellCheckFrm.h"
#include "reading/ui/TMainForm.h"

#include <QPlainTextEdit>

namespace bf
{

SpellMainController::SpellMainController(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("spellMainController"));
    // The checker is a child of this controller and is deleted with it.
    m_checker = new SpellChecker(this);
    // Every composer the main window opens gets "Spell check.." and the
    // underlining while typing from this checker.
    if (ComposeController *compose = ComposeController::of(main)) {
        ComposerHooks &hooks = compose->hooks();
        hooks.spellCheck = [this](TNewMessageFrm &composer) { spellCheck(composer.bodyEditor()); };
        hooks.shown = [this](TNewMessageFrm &composer) { attach(composer.bodyEditor()); };
        hooks.closed = [this](TNewMessageFrm &composer) { detach(composer.bodyEditor()); };
    }
}

SpellMainController *SpellMainController::of(const TMainForm &main)
{
    return main.findChild<SpellMainController *>(QStringLiteral("spellMainController"),
                                                 Qt::FindDirectChildrenOnly);
}

void SpellMainController::setUpSpellChecker()
{
    m_main.run([this] { m_checker->setUp(m_main.programFolder(), m_main.settings()); });
}

void SpellMainController::createHiddenWindows()
{
    spellCheckWindow();
}

TSpellCheckFrm *SpellMainController::spellCheckWindow()
{
    // Made once and kept hidden; every later call returns the same window.
    if (!m_window) {
        m_window = new TSpellCheckFrm(&m_main);
        m_window->hide();
    }
    return m_window;
}

void SpellMainController::attach(QPlainTextEdit *editor)
{
    if (editor)
        SpellHighlighter::attach(editor->document(), *m_checker);
}

void SpellMainController::detach(QPlainTextEdit *editor)
{
    if (editor)
        SpellHighlighter::detach(editor->document());
}

bool SpellMainController::spellCheck(QPlainTextEdit *editor)
{
    SpellCheckRun run(
        *m_checker,
        [this](const QString &word, const QStringList &suggestions) {
            // Every unknown word reuses the one dialog: ask() fills it, execDialog shows it, and
            // the decision is read after it closes.
            TSpellCheckFrm *window = spellCheckWindow();
            window->ask(word, suggestions);
            execDialog(m_exec, *window);
            return window->decision();
        },
        &m_main.dialogs());
    // After Abort the "done" message is not shown.
    if (!run.run(editor))
        return false;
    m_main.dialogs().information(QStringLiteral("Spell check done!"));
    return true;
}

} // namespace bf
