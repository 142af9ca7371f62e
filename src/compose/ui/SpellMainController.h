#pragma once

#include "common/ui/ExecHook.h"
#include "reading/ui/MainController.h"

class QPlainTextEdit;

namespace bf
{

class SpellChecker;
class TSpellCheckFrm;

// The main window's one spell checker and the spell-check dialog. The checker
// is set up at start from the dictionaries folder beside the program and the
// section SpellCheck; the Options dialog finds it (object name
// "spellChecker") and applies its "Spell checker" page to it, which the
// attached editors follow at once.
//
// The composer and the stored-message editor use it through of(main):
// attach() when their editor is shown, detach() when it closes, and
// spellCheck() for "Spell check..".
class SpellMainController : public MainController
{
    Q_OBJECT
public:
    explicit SpellMainController(TMainForm &main);

    // The main window's instance.
    static SpellMainController *of(const TMainForm &main);

    SpellChecker &checker() const { return *m_checker; }

    // Underlines unknown words of the editor while the user types (when
    // automatic checking is on). Attaching twice changes nothing.
    void attach(QPlainTextEdit *editor);
    void detach(QPlainTextEdit *editor);

    // "Spell check..": checks the editor's whole text with the spell-check
    // dialog and shows "Spell check done!" at the end. Throws bf::Error
    // "No dictionary is loaded." without a dictionary. False after Abort.
    bool spellCheck(QPlainTextEdit *editor);

    // The dialog, made on first use when the hidden windows are not made yet.
    TSpellCheckFrm *spellCheckWindow();
    // How the dialog is shown (tests answer it without an event loop).
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    // Sets the checker up; a dictionary that cannot be loaded is shown in the
    // general error box and the program goes on without one.
    void setUpSpellChecker() override;
    void createHiddenWindows() override;

private:
    SpellChecker *m_checker;
    TSpellCheckFrm *m_window = nullptr;
    ExecHook m_exec;
};

} // namespace bf
