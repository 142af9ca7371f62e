// The composer's commands: Draft, Queue and Send now, attachments, text from
// a file, the header toggle, and the seams to the address book, the Options
// dialog, printing and spell checking.
#include "compose/ui/TNewMessageFrm.h"

#include "addressbook/RecipientField.h"
#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/ui/WidgetDialogs.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/ui/ComposerEditor.h"
#include "compose/ui/ComposerFiles.h"
#include "compose/ui/ComposerSending.h"
#include "compose/ui/TAttachmentFrm.h"
#include "retrieval/TextDecoding.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolButton>

namespace bf
{

// An information box with the given caption and a single OK button.
void TNewMessageFrm::showMessage(const QString &text, const QString &caption)
{
    m_env.dialogs->message(text, caption, Dialogs::Icon::Information, Dialogs::Ok);
}

// For a missing hook, for example "Printing is not available yet."
void TNewMessageFrm::notAvailable(const QString &feature)
{
    m_env.dialogs->information(feature + QStringLiteral(" is not available yet."));
}

// Empty when the environment gives no way to ask which mailbox is shown.
std::optional<QString> TNewMessageFrm::shownMailbox() const
{
    return m_env.shownMailbox ? m_env.shownMailbox() : std::nullopt;
}

// Checks the message exactly as it would be saved; on failure it shows the standard text and the
// caller stops.
bool TNewMessageFrm::requiredFieldsFilled()
{
    if (message().hasRequiredFields())
        return true;
    m_env.dialogs->information(ComposedMessage::requiredFieldsText());
    return false;
}

// Does nothing while a send is in progress or when required fields are missing. After a successful
// save the fields are emptied first. In NewMessage mode a box then tells the user and the window
// stays open; in OneShot mode it closes with oneShotResult, so the closed hook sees the fields
// already empty.
void TNewMessageFrm::saveTo(const QString &mailbox, const QString &failureText,
                            const QString &doneText, int oneShotResult)
{
    if (isSending() || !requiredFieldsFilled())
        return;
    runCommand(*m_env.dialogs, [&] {
        OutgoingMessageSaver saver(*m_env.data, *m_env.dialogs);
        saver.setShownMailbox(shownMailbox());
        if (!saver.saveWithRetry(message(), mailbox, failureText))
            return; // the fields keep their contents for another try
        clearMessage();
        if (m_mode == Mode::NewMessage)
            showMessage(doneText, QStringLiteral("information"));
        else
            done(oneShotResult);
    });
}

// In OneShot mode a draft closes with Rejected.
void TNewMessageFrm::saveAsDraft()
{
    saveTo(QStringLiteral("Draft"), OutgoingMessageSaver::draftFailureText(),
           QStringLiteral("Message saved to draft folder. You can now enter another message."),
           QDialog::Rejected);
}

// In OneShot mode a queued message closes with Accepted.
void TNewMessageFrm::queue()
{
    saveTo(QStringLiteral("Queued"), OutgoingMessageSaver::queuedFailureText(),
           QStringLiteral("Message saved to queued folder. You can now enter another message."),
           QDialog::Accepted);
}

void TNewMessageFrm::sendNow()
{
    if (isSending() || !requiredFieldsFilled())
        return;
    // While the message goes out the window stays alive, but what it shows
    // is what is being sent: nothing typed now could be emptied afterwards.
    setSendingState(true);
    // send() returns only after the send is over; closes asked for meanwhile are held in
    // m_closeRequested.
    const MessageSender::Result result = m_sending->send();
    setSendingState(false);

    // NotSent keeps the fields and the window as they are.
    if (result != MessageSender::Result::NotSent) {
        if (m_mode == Mode::NewMessage) {
            showMessage(QStringLiteral("Sending of message completed successfully! You can now "
                                       "enter another message."),
                        QStringLiteral("Information"));
            clearMessage();
        } else {
            showMessage(QStringLiteral("Sending of message completed successfully!"),
                        QStringLiteral("Information"));
            // The window closes here anyway, so a close asked for during the send is dropped.
            // Accepted only when the copy was stored in Sent.
            m_closeRequested.reset();
            done(result == MessageSender::Result::SentAndStored ? QDialog::Accepted
                                                                : QDialog::Rejected);
            return;
        }
    }
    // A close asked for while the message was going out.
    if (m_closeRequested) {
        const int closeResult = *m_closeRequested;
        m_closeRequested.reset();
        done(closeResult);
    }
}

// Each listed command is named twice, as tool bar button and File menu item, so neither route can
// start a second save or send. The fields go read-only and stay visible. On return, the Edit
// button follows the usual rule: a list of 0 entries that was edited keeps it enabled.
void TNewMessageFrm::setSendingState(bool sending)
{
    for (const char *name :
         {"queueButton", "sendNowButton", "draftButton", "attachButton", "textFromFileButton",
          "fileSaveAsDraft", "fileTransferToQueue", "fileSendNow", "fileInsertText", "fileAttach"})
        action(QString::fromLatin1(name))->setEnabled(!sending);
    for (QLineEdit *field : {m_to, m_cc, m_bcc, m_subject})
        field->setReadOnly(sending);
    m_body->setReadOnly(sending);
    m_from->setEnabled(!sending);
    m_editAttachments->setEnabled(!sending && (!m_attachments.isEmpty() || m_attachmentsEdited));
}

// An empty path means the file dialog was cancelled. The path is appended without checks, so
// choosing the same file twice lists it twice.
void TNewMessageFrm::attach()
{
    const QString path = m_env.dialogs->openFile(ComposerFiles::openCaption(), QString(),
                                                 ComposerFiles::attachFilter());
    if (path.isEmpty())
        return;
    m_env.dialogs->information(QStringLiteral("Attachment added."));
    setAttachments(m_attachments + QStringList{path});
    m_editAttachments->setEnabled(true);
}

void TNewMessageFrm::editAttachmentList()
{
    TAttachmentFrm dialog(m_attachments, *m_env.dialogs, this);
    // Only Accepted replaces the list; cancelling keeps the old one.
    if (execDialog(m_env.exec, dialog) == QDialog::Accepted) {
        setAttachments(dialog.rows());
        m_attachmentsEdited = true; // the button stays enabled, even at 0
    }
}

// An empty path means cancelled. A file that cannot be opened throws an Error with the path and
// the system reason out of the command.
void TNewMessageFrm::insertTextFile()
{
    const QString path = m_env.dialogs->openFile(ComposerFiles::openCaption(), QString(),
                                                 ComposerFiles::textFilter());
    if (path.isEmpty())
        return;
    runCommand(*m_env.dialogs, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(
                QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        // A text file says nothing of its encoding: UTF-8 when it is valid
        // UTF-8, Windows-1252 otherwise.
        const QByteArray bytes = file.readAll();
        // Stateless, so hasError reflects this whole buffer. A lone byte above 0x7F, such as 0xE9
        // not followed by continuation bytes, fails UTF-8 and the text is decoded as Windows-1252.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(bytes);
        const QString text = utf8.hasError()
                                 ? TextDecoding::decode(bytes, QByteArrayLiteral("windows-1252"))
                                 : asUtf8;
        m_body->insertLines(ComposedMessage::linesOf(text));
    });
}

// Shows both cc and Bcc rows and swaps More for Less.
void TNewMessageFrm::moreHeaders()
{
    for (QWidget *w : m_ccBccRow)
        w->show();
    m_more->hide();
    m_less->show();
}

void TNewMessageFrm::lessHeaders()
{
    // The user is asked only when cc or Bcc holds text. Declining keeps the rows and their values.
    // Confirming empties both before hiding, so no hidden recipient stays in the message.
    if (!m_cc->text().isEmpty() || !m_bcc->text().isEmpty()) {
        if (!m_env.dialogs->question(
                QStringLiteral("Are you sure you want to hide the cc and bcc headers? Doing so "
                               "will remove the values entered there.")))
            return;
        m_cc->clear();
        m_bcc->clear();
    }
    for (QWidget *w : m_ccBccRow)
        w->hide();
    m_less->hide();
    m_more->show();
}

// The field's text is split into entries for the hook. A hook returning nullopt leaves the field
// untouched; otherwise its rows replace the text.
void TNewMessageFrm::pickRecipients(QLineEdit *field)
{
    if (!m_env.hooks.addressBook) {
        notAvailable(QStringLiteral("The address book"));
        return;
    }
    runCommand(*m_env.dialogs, [&] {
        const std::optional<QStringList> rows =
            m_env.hooks.addressBook(*this, RecipientField::split(field->text()));
        if (rows)
            field->setText(RecipientField::join(*rows));
    });
}

void TNewMessageFrm::editAccounts()
{
    if (!m_env.hooks.editAccounts) {
        notAvailable(QStringLiteral("The Options dialog"));
        return;
    }
    runCommand(*m_env.dialogs, [&] {
        // Only a true result rebuilds the From list, which also reselects the first account, and
        // reapplies word wrap.
        if (m_env.hooks.editAccounts(*this)) {
            rebuildFromList();
            applyWordWrap();
        }
    });
}

void TNewMessageFrm::print()
{
    // return with a void call ends the method after the box.
    if (!m_env.hooks.print)
        return notAvailable(QStringLiteral("Printing"));
    runCommand(*m_env.dialogs, [&] { m_env.hooks.print(*this); });
}

void TNewMessageFrm::printPreview()
{
    if (!m_env.hooks.printPreview)
        return notAvailable(QStringLiteral("Print preview"));
    runCommand(*m_env.dialogs, [&] { m_env.hooks.printPreview(*this); });
}

void TNewMessageFrm::printSetup()
{
    if (!m_env.hooks.printSetup)
        return notAvailable(QStringLiteral("Print setup"));
    runCommand(*m_env.dialogs, [&] { m_env.hooks.printSetup(*this); });
}

void TNewMessageFrm::spellCheck()
{
    if (!m_env.hooks.spellCheck)
        return notAvailable(QStringLiteral("Spell checking"));
    // The caret is saved before the hook and restored after it, since the checker may move it.
    const int line = m_body->caretLine();
    const int column = m_body->caretColumn();
    runCommand(*m_env.dialogs, [&] { m_env.hooks.spellCheck(*this); });
    m_body->setCaret(line, column);
}

void TNewMessageFrm::cancelMessage()
{
    // Goes through done, so during a send it only records Rejected.
    done(QDialog::Rejected);
}

} // namespace bf
