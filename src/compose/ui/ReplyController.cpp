/*
 * Connects Reply, Reply to all, Forward and Edit to start(). start() checks that the action is
 * enabled and a row is selected, lets ReplyBuilder refuse the mailbox, loads the stored message
 * and builds the fields, asking any questions with Yes/No boxes. Reply kinds go on to compose(),
 * which runs a one-shot composer and marks the source row. Edit goes to editStored(), which runs
 * TEditMsgFrm and writes the new row texts back into the source window.
 */
#include "ReplyController.h"

#include "common/Dialogs.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/ReplySourceWindow.h"
#include "compose/ui/TEditMsgFrm.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"
#include "store/Table.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTextCursor>

namespace bf
{

namespace
{

using Kind = ReplyBuilder::Kind;

MainAction buttonOf(Kind kind)
{
    switch (kind) {
    case Kind::Reply:
        return MainAction::ReplyButton;
    case Kind::ReplyAll:
        return MainAction::ReplyAllButton;
    case Kind::Forward:
        return MainAction::ForwardButton;
    case Kind::Edit:
        // Edit, and any value outside the listed kinds, maps to the Edit button.
        break;
    }
    return MainAction::EditButton;
}

TNewMessageFrm::Fields composerFields(const ReplyFields &f)
{
    // The builder's body lines are joined with '\n' into the one body text of the composer.
    return {f.fromIndex,  f.to, f.cc, f.bcc, f.subject, f.body.join(QLatin1Char('\n')),
            f.attachments};
}

void caretToStart(TNewMessageFrm &composer)
{
    composer.bodyEditor()->moveCursor(QTextCursor::Start);
}

} // namespace

ReplyController::ReplyController(TMainForm &main) : MainController(main)
{
    setObjectName(QStringLiteral("replyController"));
    main.onTriggered({MainAction::ReplyButton, MainAction::Reply}, [this] { reply(); });
    main.onTriggered({MainAction::ReplyAllButton, MainAction::ReplyAll}, [this] { replyAll(); });
    main.onTriggered({MainAction::ForwardButton, MainAction::Forward}, [this] { forward(); });
    main.onTriggered({MainAction::EditButton, MainAction::Edit}, [this] { edit(); });
}

void ReplyController::start(Kind kind)
{
    Dialogs &dialogs = m_main.dialogs();
    std::unique_ptr<ReplySourceWindow> source = ReplySourceWindow::active(m_main);
    // A disabled button for this kind is treated like a missing selection and gets the same
    // message.
    if (!m_main.action(buttonOf(kind))->isEnabled() || !source || source->selectedRow() < 0) {
        dialogs.information(ReplyBuilder::noSelectionText(kind));
        return;
    }
    const int row = source->selectedRow();
    const QString mailbox = source->mailbox();
    if (const std::optional<QString> refused = ReplyBuilder::refusal(kind, mailbox)) {
        dialogs.information(*refused);
        return;
    }
    std::optional<ReplySource> message =
        ReplySource::load(m_main.data(), m_main.settings(), mailbox, source->identifier(row));
    if (!message)
        return; // the row is gone
    // The row's own texts, as the list shows them.
    message->fromColumn = source->text(row, ReplySourceWindow::Field::From);
    message->subjectColumn = source->text(row, ReplySourceWindow::Field::Subject);
    message->sentAtColumn = source->text(row, ReplySourceWindow::Field::SentAt);
    message->resultsWindow = source->isResultsWindow();

    const std::optional<ReplyFields> fields =
        ReplyBuilder(m_main.settings()).build(kind, *message, [&dialogs](const QString &question) {
            // The builder's questions are answered true only by Yes.
            return dialogs.message(question, QStringLiteral("Question"), Dialogs::Icon::Question,
                                   Dialogs::Yes | Dialogs::No) == Dialogs::Yes;
        });
    if (!fields)
        return;
    if (kind == Kind::Edit)
        editStored(*source, *message, *fields);
    else
        compose(kind, *source, row, *fields);
}

void ReplyController::compose(Kind kind, ReplySourceWindow &source, int row,
                              const ReplyFields &fields)
{
    const ComposerEnvironment env = ComposeController::of(m_main)->environment();
    int result = QDialog::Rejected;
    {
        // The inner scope destroys the composer before any window is updated.
        TNewMessageFrm composer(env, &m_main);
        composer.setMode(TNewMessageFrm::Mode::OneShot);
        composer.setWindowTitle(fields.caption);
        composer.fill(composerFields(fields));
        caretToStart(composer);
        result = execDialog(env.exec, composer);
    }
    const bool ok = result == QDialog::Accepted;
    // For Forward, the mailbox index is rebuilt only after OK and only when the active window
    // shows Draft, Sent or Queued (trimmed). Clearing the filter and restoring the selection
    // happen even after Cancel.
    if (kind == Kind::Forward) {
        if (TInBoxFrm *active = m_main.activeMailboxWindow()) {
            const QString shown = active->currentMailbox().trimmed();
            if (ok && (shown == QLatin1String("Draft") || shown == QLatin1String("Sent") ||
                       shown == QLatin1String("Queued")))
                m_main.UpdateMailboxIndex();
        }
        if (m_main.data().MailboxTbl.isOpen() && m_main.data().MailboxTbl.filtered())
            m_main.data().MailboxTbl.clearFilter();
        // Puts the selection back on the original row if it moved while the composer was open, so
        // the mark below lands on that row.
        if (source.isOpen() && source.selectedRow() != row)
            source.selectRow(row);
    }
    // Marks the row only after OK and only while the source window is still open: Forwarded for
    // Forward, Replied for Reply and Reply to all.
    if (ok && source.isOpen())
        source.markAnswered(kind == Kind::Forward ? MessageRecord::Forwarded
                                                  : MessageRecord::Replied);
}

void ReplyController::editStored(ReplySourceWindow &source, const ReplySource &message,
                                 const ReplyFields &fields)
{
    const ComposerEnvironment env = ComposeController::of(m_main)->environment();
    TEditMsgFrm editor(env, &m_main);
    editor.setWindowTitle(fields.caption);
    editor.setMessage(message.id, message.mailbox);
    editor.fill(composerFields(fields));
    // Word wrap is only switched on here; otherwise the editor keeps its own setting.
    if (fields.wordWrap)
        editor.bodyEditor()->setWordWrap(true);
    caretToStart(editor);
    // After Cancel, or when the source window closed meanwhile, the row is left as it was.
    if (execDialog(env.exec, editor) != QDialog::Accepted || !source.isOpen())
        return;
    const QStringList attachments = editor.attachments();
    ReplySourceWindow::EditedRow row;
    row.from = editor.fromList()->currentText();
    row.to = editor.toField()->text();
    row.subject = editor.subjectField()->text();
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QLocale locale;
    // The edited row shows the current date in the locale's short format and the time in its long
    // format.
    row.sentAt = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(now.time(), QLocale::LongFormat);
    // For example "no" with no attachments, or "yes 3" with three.
    row.attachments = attachments.isEmpty()
                          ? QStringLiteral("no")
                          : QStringLiteral("yes ") + QString::number(attachments.size());
    row.size = MessageRecord::sizeText(editor.savedSize());
    source.showEdited(row);
}

} // namespace bf
