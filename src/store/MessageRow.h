#pragma once

#include <QString>

#include <optional>

namespace bf
{

class TDataForm;

// One message row of the mailbox table the shared mailbox table is open on,
// reached by its ID. The viewer and the message commands read and write a
// single message this way rather than by filtering the shared table: a filter
// change re-reads the keys of the whole table, which for a large mailbox
// costs far more than the message itself. A status write or a delete goes
// through the shared table when its snapshot holds the row, so what the
// snapshot keeps stays true; an inserted row joins it at the next listing.
struct MessageRow {
    qint64 id = 0;
    int status = 0;
    QString hdrs;
    QString msg;
    bool hasAttc = false;

    // The row whose ID is `id` (decimal text, as an identifier list holds
    // it); std::nullopt when there is none. Throws bf::Error when the shared
    // table is closed or the store fails.
    static std::optional<MessageRow> read(TDataForm &data, const QString &id);

    // Stores a status for the row. Throws bf::Error when the store fails.
    static void writeStatus(TDataForm &data, qint64 id, int status);

    // Deletes the row. Throws bf::Error when the store fails.
    static void remove(TDataForm &data, qint64 id);

    // Appends a row with these texts to the table of `mailbox` and returns the
    // ID the store gave it. Throws bf::Error when the table does not exist or
    // the store fails.
    static qint64 insert(TDataForm &data, const QString &mailbox, const MessageRow &row);
};

} // namespace bf
