#pragma once

#include "reading/MessageListRow.h"
#include "store/TDataForm.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>

class QThread;

namespace bf
{

// Reads the rows of a message list on a thread of its own, through a
// connection of its own to the store file, while the window that shows them
// goes on answering the user. The rows are those MessageListLoader gives (the
// same reader, MessageListScan), in table order; the connection reads them
// from one snapshot of the store, taken when the reading starts, so changes
// made meanwhile show at the next listing, as with the one-shot listing.
//
// The rows come in batches that grow as the reading goes on: the first ones
// fill a window soon, the later ones cost the window few updates. Whoever owns
// the feed takes them on rowsReady(), or waits for them.
//
// The store stops the feed before it closes its own connection (see
// StoreReader): the feed then ends with the rows read so far.
class MessageListFeed : public QObject, public StoreReader
{
    Q_OBJECT
public:
    // Starts reading tableName of the store of data, with the attachment
    // lists whose MbxID is attachmentMailbox. The feed must go before data.
    MessageListFeed(TDataForm &data, const QString &tableName, const QString &attachmentMailbox,
                    QObject *parent = nullptr);
    // Stops the reading and waits for its thread; rows not taken are dropped.
    ~MessageListFeed() override;

    // Stops the reading and closes the connection; the feed has then ended
    // (the rows read so far wait to be taken, and rowsReady() follows).
    void stopReading() override;

    // The rows read since the last call, in table order. ended, when given,
    // says whether the reading had ended: no rows follow these.
    QList<MessageListRow> take(bool *ended = nullptr);
    // Waits until at least count rows are waiting to be taken or the reading
    // has ended.
    void waitFor(qsizetype count);
    // Waits until the reading has ended (every row is then waiting).
    void waitForEnd();
    // True once the reading has ended, whether every row was read or not.
    bool ended() const;
    // The store's error that ended the reading early; empty when every row
    // was read. damaged() tells whether the error says the file is damaged.
    QString error() const;
    bool damaged() const;
    // The keys (rowids) of every record of the table in key order, once every
    // row was read: the snapshot the reading saw. False before that, or when
    // the reading ended early.
    bool takeKeys(QList<qint64> *keys);

signals:
    // Rows are waiting to be taken, or the reading ended. Emitted on the
    // thread that made the feed (through its event loop), once until the
    // next take().
    void rowsReady();

private:
    void run();
    // Hands rows over; last marks the end of the reading.
    void deliver(QList<MessageListRow> &rows, bool last);

    TDataForm &m_data;
    const QString m_path;
    const bool m_readOnly;
    const QString m_table;
    const QString m_attachmentMailbox;

    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QList<MessageListRow> m_rows; // read, not yet taken
    bool m_ended = false;
    bool m_notified = false;
    QString m_error;
    bool m_damaged = false;
    QList<qint64> m_keys;
    bool m_keysComplete = false;

    std::atomic_bool m_stop{false};
    QThread *m_thread = nullptr;
};

} // namespace bf
