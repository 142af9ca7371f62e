#pragma once

#include "common/ui/ExecHook.h"
#include "compose/ui/ComposerHooks.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/MainController.h"

namespace bf
{

class TNewMessageFrm;
struct ComposerEnvironment;

// The main window's composer commands: "New" (toolbar) and "New message"
// (menu) open the composer in new-message mode. Other commands that open a
// composer (reply, forward, edit) take its environment() and hooks from here,
// and features that plug into every composer (printing, spell checking, the
// address book) set their hooks here, from their own controller installed
// after this one:
//
//     ComposeController::of(main)->hooks().spellCheck = [this](TNewMessageFrm &f) { ... };
//
// A reply opens a one-shot composer like this:
//
//     TNewMessageFrm composer(ComposeController::of(main)->environment(), &main);
//     composer.setWindowTitle(QStringLiteral("Reply to message"));
//     composer.fill({0, to, QString(), QString(), QStringLiteral("Re: ") + subject, quoted, {}});
//     if (composer.exec() == QDialog::Accepted) ... // queued, or sent and filed
class ComposeController : public MainController
{
    Q_OBJECT
public:
    explicit ComposeController(TMainForm &main);

    static ComposeController *of(const TMainForm &main);

    ComposerHooks &hooks() { return m_hooks; }
    // A composer's environment within this main window.
    ComposerEnvironment environment() const;

    // "New": the composer in new-message mode, modally; when it closes, the
    // active mailbox window is listed again if its table gained rows.
    void newMessage();
    // A composer in one-shot mode filled with `fields` (as "Ask a question"
    // opens it), modally; when it closes, the active mailbox window is
    // listed again if its mailbox gained rows.
    void oneShot(const TNewMessageFrm::Fields &fields);

    // How the composer is shown (tests answer it without an event loop);
    // also given to the composer for its own dialogs.
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

private:
    void relistIfGrown();

    ComposerHooks m_hooks;
    ExecHook m_exec;
};

} // namespace bf
