#pragma once

#include "reading/MessageListRow.h"

#include <QList>
#include <QString>

namespace bf
{

class TDataForm;

// Reads the rows of a message list from the store. The mailbox window and
// "bfmail-tool list" both list through this class.
//
// A listing reads the five message columns of every row with one query and
// the mailbox's attachment lists with a second one, instead of visiting the
// rows one by one through the shared table object: a mailbox of 100,000
// messages lists in about the time the engine needs to read them.
class MessageListLoader
{
public:
    // Lists a mailbox in table order. The From, Subject and Sent at texts are
    // taken from the stored header block by the list's rules (ListHeaders)
    // and then shown decoded (TextDecoding::decodeHeaderValue); only texts
    // that hold "=?" are decoded at all. The mailbox becomes the store's shared
    // mailbox table (TDataForm::selectMailbox), with no filter. Attachment
    // lists are those whose MbxID is the mailbox name, trimmed.
    //
    // Throws the store's error when the mailbox's table cannot be opened.
    // Rows without an ID are left out. An error while the rows are read ends
    // the listing quietly with the rows read so far.
    static QList<MessageListRow> load(TDataForm &data, const QString &mailbox);

    // The stored status (READ) of one message of the shared mailbox table,
    // found by the filter ID = idText; the filter is cleared afterwards.
    // Throws the store's error when the table is closed or the row is gone.
    static int storedStatus(TDataForm &data, const QString &idText);

    // Characters of UTF-8 text as QString counts them (UTF-16 units).
    static qint64 utf16Length(std::string_view utf8);
};

} // namespace bf
