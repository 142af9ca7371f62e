#pragma once

#include "compose/ComposedMessage.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace bf
{

class Dialogs;
class TDataForm;

// Stores a composed message as a new row of a mailbox table (Draft, Queued
// or Sent) with its attachment list. Nothing is copied: attached files stay
// where they are, and the list names them.
//
// The message row and its attachment-list row are written in one
// transaction, so a store that refuses either leaves neither: there is never
// a message that claims attachments without its list. Every error the store
// reports while writing fails the save.
class OutgoingMessageSaver
{
public:
    enum class Failure { None, Refused, MessageRow, AttachmentList };

    OutgoingMessageSaver(TDataForm &data, Dialogs &dialogs);

    // The mailbox to switch the shared mailbox table back to after a save
    // (the mailbox the active mailbox window shows); without one the table
    // is left on the mailbox saved to.
    void setShownMailbox(const std::optional<QString> &mailbox) { m_shown = mailbox; }
    // Supplies the Date of the header block (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Stores the message in the mailbox and returns the ID the new row
    // received. A message with blank From, To or Subject is refused with the
    // "Information" box and nothing is written. A store error fails the save
    // (std::nullopt, see lastFailure()); the attachment list is tried twice
    // within it. A To or Cc text the address parser refuses throws its
    // bf::Error before anything is written.
    std::optional<qint64> SaveMsgToFiles(const ComposedMessage &message, const QString &mailbox);

    // Why the last SaveMsgToFiles failed.
    Failure lastFailure() const { return m_failure; }

    // SaveMsgToFiles, once more when it fails; when the second try fails too
    // the failure is shown: for an attachment list first the box
    // attachmentFailureText(), then in every case failureText (caption
    // "Write failed", information icon). A refusal shows only its own box.
    std::optional<qint64> saveWithRetry(const ComposedMessage &message, const QString &mailbox,
                                        const QString &failureText);

    static QString attachmentFailureText();
    static QString draftFailureText();
    static QString queuedFailureText();
    static QString sentFailureText();

private:
    // Writes the Attachm row of message `id`; false when the store fails.
    bool TryWritingAttachment(const QString &mailbox, qint64 id, const QString &list);
    // One try at the message row and its list, in one transaction.
    std::optional<qint64> writeRows(const QString &mailbox, const QString &hdrs,
                                    const ComposedMessage &message);
    void switchBack(const QString &mailbox);

    TDataForm &m_data;
    Dialogs &m_dialogs;
    std::optional<QString> m_shown;
    std::function<QDateTime()> m_clock;
    Failure m_failure = Failure::None;
};

} // namespace bf
