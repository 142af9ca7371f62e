/*
 * Turns the composer into the stored-message editor: one-shot mode, the queue, send and draft
 * actions hidden and disabled, and an "Edit message" action at the front of the tool bar. That
 * action runs saveBack() through runCommand. saveBack() rewrites the stored row, for the ID and
 * mailbox given by setMessage(), through StoredMessageRewriter and closes with Accepted on
 * success.
 */
#include "TEditMsgFrm.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetDialogs.h"
#include "compose/StoredMessageRewriter.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

namespace bf
{

TEditMsgFrm::TEditMsgFrm(ComposerEnvironment env, QWidget *parent)
    : TNewMessageFrm(std::move(env), parent)
{
    setObjectName(QStringLiteral("editMsgFrm"));
    setWindowTitle(QStringLiteral("Edit message"));
    setMode(Mode::OneShot);
    for (const char *name : {"queueButton", "sendNowButton", "draftButton", "fileSaveAsDraft",
                             "fileTransferToQueue", "fileSendNow"}) {
        // A name with no matching action is skipped.
        if (QAction *a = action(QString::fromLatin1(name))) {
            a->setVisible(false);
            a->setEnabled(false);
        }
    }
    auto *edit = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                             QStringLiteral("Edit message"), this);
    edit->setObjectName(QStringLiteral("editMessageButton"));
    edit->setToolTip(QStringLiteral("Edit the message"));
    edit->setStatusTip(QStringLiteral("Edit the message"));
    connect(edit, &QAction::triggered, this, [this] {
        // Without dialogs the action does nothing.
        if (environment().dialogs)
            runCommand(*environment().dialogs, [this] { saveBack(); });
    });
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("composerToolBar"))) {
        const QList<QAction *> actions = bar->actions();
        // On an empty tool bar the insertion point is nullptr, which appends the action.
        bar->insertAction(actions.isEmpty() ? nullptr : actions.first(), edit);
    }
}

void TEditMsgFrm::setMessage(const QString &id, const QString &mailbox)
{
    m_id = id;
    m_mailbox = mailbox;
}

void TEditMsgFrm::saveBack()
{
    // Without data or dialogs nothing is written and the window stays open.
    if (!environment().data || !environment().dialogs)
        return;
    StoredMessageRewriter rewriter(*environment().data, *environment().dialogs);
    // The clock is passed on only when one was set.
    if (m_clock)
        rewriter.setClock(m_clock);
    const std::optional<qint64> size = rewriter.rewrite(message(), m_mailbox, m_id);
    // No size means the rewrite did not happen; the window stays open and savedSize() keeps its
    // earlier value.
    if (!size)
        return;
    m_savedSize = *size;
    done(QDialog::Accepted);
}

} // namespace bf
