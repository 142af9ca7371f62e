/*
 * Routes the main window's help-menu actions to help topics, the home page, a support message, the
 * tip window and the about box. Each outward effect goes through a replaceable function (composer,
 * URL opener, help hook). When none is set, it falls back to the desktop or the shared help
 * viewer. The constructor wires the actions. When the main window has a compose controller, it
 * also installs a composer that opens a one-shot message with only recipient and subject filled.
 */
#include "AssistanceCommands.h"

#include "assistance/HelpFile.h"
#include "assistance/ProductAddresses.h"
#include "assistance/ui/HelpViewer.h"
#include "compose/ui/ComposeController.h"
#include "assistance/ui/TAbout.h"
#include "assistance/ui/TTipWindowFrm.h"
#include "common/Dialogs.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QDesktopServices>
#include <QUrl>

namespace bf
{

AssistanceCommands::AssistanceCommands(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("assistanceCommands"));
    main.onTriggered({MainAction::HelpIndex}, [this] { helpIndex(); });
    main.onTriggered({MainAction::HelpContents}, [this] { helpContents(); });
    main.onTriggered({MainAction::AskQuestion}, [this] { askQuestion(); });
    main.onTriggered({MainAction::ProgramHomepage}, [this] { programHomepage(); });
    main.onTriggered({MainAction::TipOfTheDay}, [this] { tipOfTheDay(); });
    main.onTriggered({MainAction::About}, [this] { about(); });
    // Without a compose controller m_composer stays empty, and askQuestion() only tells the user
    // where to write.
    if (ComposeController *compose = ComposeController::of(main)) {
        m_composer = [compose](const QString &to, const QString &subject) {
            TNewMessageFrm::Fields fields;
            fields.to = to;
            fields.subject = subject;
            compose->oneShot(fields);
        };
    }
}

AssistanceCommands *AssistanceCommands::of(const TMainForm &main)
{
    // Looks only at direct children of the main window; null when no instance is there.
    return main.findChild<AssistanceCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

void AssistanceCommands::showHelp(const QString &topic)
{
    // Without a hook the help opens with no requester, so the shared window is not tied to any
    // dialog.
    if (m_help)
        m_help(topic);
    else
        HelpViewer::showTopic(HelpFile::path(m_main.programFolder()), topic);
}

void AssistanceCommands::helpIndex()
{
    showHelp(indexTopic());
}

void AssistanceCommands::helpContents()
{
    showHelp(contentsTopic());
}

void AssistanceCommands::openUrl(const QString &url)
{
    if (m_openUrl)
        m_openUrl(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

void AssistanceCommands::askQuestion()
{
    const QString to = ProductAddresses::supportEmail();
    if (!m_composer) {
        m_main.dialogs().information(
            QStringLiteral("This version cannot write messages yet. Please send your question to "
                           "%1 with the subject \"%2\" from another mail program.")
                .arg(to, ProductAddresses::questionSubject()));
        return;
    }
    m_composer(to, ProductAddresses::questionSubject());
    // A question that was queued or sent may have added a row to the shown
    // mailbox (Queued or Sent): list it again when it lacks rows.
    if (TInBoxFrm *window = m_main.activeMailboxWindow()) {
        TDataForm &data = m_main.data();
        // The table is pointed at the window's own mailbox before its rows are compared with the
        // window's.
        data.selectMailbox(window->currentMailbox());
        // Example: the window lists 10 messages and the table now holds 11, so the index is
        // rebuilt; an equal or lower count leaves it alone.
        if (data.MailboxTbl.isOpen() && window->messageCount() < data.MailboxTbl.recordCount())
            m_main.UpdateMailboxIndex();
    }
}

void AssistanceCommands::programHomepage()
{
    openUrl(ProductAddresses::homePage());
}

TTipWindowFrm *AssistanceCommands::tipOfTheDay()
{
    // The window shows itself when built and belongs to the main window as its Qt parent; the
    // pointer is only returned to the caller.
    return new TTipWindowFrm(m_main.settings(), m_main.dialogs(),
                             HelpFile::tipsPath(m_main.programFolder()), &m_main);
}

TAbout *AssistanceCommands::about()
{
    // Links clicked in the box go through openUrl, so a URL opener set here receives them too.
    auto *box = new TAbout(&m_main, [this](const QString &url) { openUrl(url); });
    // The box is already visible here; its folder line appears once the folder is set.
    box->setProgramFolder(m_main.programFolder());
    return box;
}

void AssistanceCommands::showTipOfTheDay()
{
    // The setting defaults to true, so a fresh setup shows the tip; the window is built inside the
    // main window's run().
    if (m_main.settings().readBool(QStringLiteral("Tips"), QStringLiteral("doShow"), true))
        m_main.run([this] { tipOfTheDay(); });
}

} // namespace bf
