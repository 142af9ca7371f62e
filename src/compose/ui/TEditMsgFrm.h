#pragma once

#include "compose/ui/TNewMessageFrm.h"

#include <QDateTime>

#include <functional>

namespace bf
{

// The stored-message editor: the composer in one-shot mode over a message
// already stored in Draft, Queued or a custom mailbox. "Edit message" (first
// on the tool bar) writes the message back into its own row and closes the
// window with Accepted; Queue, Send now and Draft and their File menu
// entries are hidden. Cancel writes nothing.
class TEditMsgFrm : public TNewMessageFrm
{
    Q_OBJECT
public:
    explicit TEditMsgFrm(ComposerEnvironment environment, QWidget *parent = nullptr);

    // The message to write back to: its ID text and its mailbox.
    void setMessage(const QString &id, const QString &mailbox);
    const QString &messageId() const { return m_id; }
    const QString &mailbox() const { return m_mailbox; }

    // "Edit message": rewrites the row and its attachment list together and
    // closes with Accepted. Blank required fields show their box; a store or
    // address error shows the general error box; the window then stays open
    // with its contents and the stored row is unchanged.
    void saveBack();

    // The length of the header text plus the body text of the last save.
    qint64 savedSize() const { return m_savedSize; }

    // Supplies the Date of the header block (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QString m_id;
    QString m_mailbox;
    qint64 m_savedSize = 0;
    std::function<QDateTime()> m_clock;
};

} // namespace bf
