#pragma once

#include <QStringList>

#include <functional>
#include <optional>

namespace bf
{

class TNewMessageFrm;

// Where features that land on their own plug into the composer. Each hook
// left empty makes its control say that the feature is not available yet.
// The main window's composer command (ComposeController::hooks()) hands the
// same hooks to every composer it opens.
struct ComposerHooks {
    // "Print" (button and menu), "Print preview", "Print setup.." (the job
    // to print comes from TNewMessageFrm::printJob()).
    std::function<void(TNewMessageFrm &)> print;
    std::function<void(TNewMessageFrm &)> printPreview;
    std::function<void(TNewMessageFrm &)> printSetup;
    // "Spell check..": checks the whole body (TNewMessageFrm::bodyEditor());
    // the composer puts the caret back afterwards.
    std::function<void(TNewMessageFrm &)> spellCheck;
    // The composer was shown / closed: the spell checker attaches itself to
    // the body editor and detaches again. Errors are ignored.
    std::function<void(TNewMessageFrm &)> shown;
    std::function<void(TNewMessageFrm &)> closed;
    // The address book with these addresses as its "Current Msg Recipients";
    // the rows when it closed with OK, std::nullopt otherwise.
    std::function<std::optional<QStringList>(TNewMessageFrm &, const QStringList &)> addressBook;
    // The Options dialog, modally; true when it closed with OK (the main
    // window's own update after OK is the hook's business).
    std::function<bool(TNewMessageFrm &)> editAccounts;
};

} // namespace bf
