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

// Writes an edited message back into the row it was stored in: the row keeps
// its ID and mailbox, becomes Read, and takes the new header block (with a
// new Date), body and attachment flag; its attachment list is deleted,
// created or replaced to match. The message row and the attachment list are
// written in one transaction: when the store refuses either, both stay as
// they were.
class StoredMessageRewriter
{
public:
    StoredMessageRewriter(TDataForm &data, Dialogs &dialogs) : m_data(data), m_dialogs(dialogs) {}

    // Supplies the Date of the header block (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Rewrites message `id` of `mailbox` and returns the saved size: the
    // length of the header text plus the length of the body text. A message
    // with blank From, To or Subject is refused with the "Information" box
    // (std::nullopt, nothing written). A To or Cc text the address parser
    // refuses, a row that no longer exists and every store error throw
    // bf::Error, with nothing written.
    std::optional<qint64> rewrite(const ComposedMessage &message, const QString &mailbox,
                                  const QString &id);

private:
    TDataForm &m_data;
    Dialogs &m_dialogs;
    std::function<QDateTime()> m_clock;
};

} // namespace bf
