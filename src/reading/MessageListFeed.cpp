#include "MessageListFeed.h"

#include "common/Error.h"
#include "reading/MessageListScan.h"
#include "retrieval/TextDecoding.h"
#include "store/Database.h"
#include "store/TDataForm.h"

#include <QMutexLocker>
#include <QThread>

#include <mutex>

namespace bf
{

namespace
{
// The first batch fills a window; each further one is twice as large, up to
// the last size, so that 100,000 rows reach the window in a few dozen steps.
constexpr qsizetype FirstBatch = 256;
constexpr qsizetype LargestBatch = 16384;
} // namespace

MessageListFeed::MessageListFeed(TDataForm &data, const QString &tableName,
                                 const QString &attachmentMailbox, QObject *parent)
    : QObject(parent), m_data(data), m_path(data.databasePath()), m_readOnly(data.readOnly()),
      m_table(tableName), m_attachmentMailbox(attachmentMailbox)
{
    m_data.addReader(this);
    // The character-set tables behind the decoding of encoded words are set
    // up at their first use, which must not happen on two threads at once:
    // it happens here, on the thread that parses messages, before the feed's
    // thread decodes anything.
    static std::once_flag charsets;
    std::call_once(charsets, [] {
        QString out;
        TextDecoding::decodeStrict(QByteArrayLiteral("\xb1"), QByteArrayLiteral("iso-8859-2"),
                                   &out);
    });
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
}

MessageListFeed::~MessageListFeed()
{
    stopReading();
    delete m_thread;
    m_data.removeReader(this);
}

void MessageListFeed::stopReading()
{
    m_stop = true;
    m_thread->wait();
}

void MessageListFeed::run()
{
    QList<MessageListRow> batch;
    try {
        Database db;
        db.open(m_path, Database::OpenMode::MustExist,
                m_readOnly ? Database::Access::ReadOnly : Database::Access::ReadWrite);
        try {
            MessageListScan scan(db, m_table, m_attachmentMailbox);
            // The attachment lists are read batch by batch, so that the
            // first rows come without waiting for those of the whole mailbox.
            qsizetype size = FirstBatch;
            batch.reserve(size);
            QList<qint64> keys;
            bool more = true;
            while (more) {
                more = !m_stop && scan.step();
                if (more) {
                    keys.append(scan.key());
                    MessageListRow row;
                    if (scan.read(row))
                        batch.append(std::move(row));
                }
                if (more ? batch.size() >= size : !batch.isEmpty()) {
                    scan.countAttachments(batch);
                    if (!more)
                        break;
                    deliver(batch, false);
                    size = std::min(size * 2, LargestBatch);
                    batch.reserve(size);
                }
            }
            if (!m_stop) {
                QMutexLocker lock(&m_mutex);
                m_keys = std::move(keys);
                m_keysComplete = true;
            }
        } catch (const Error &e) {
            QMutexLocker lock(&m_mutex);
            m_error = e.message();
            m_damaged = db.damaged();
        }
    } catch (const Error &e) {
        QMutexLocker lock(&m_mutex);
        m_error = e.message();
        m_damaged = Database::isDamage(e.message());
    }
    deliver(batch, true);
}

void MessageListFeed::deliver(QList<MessageListRow> &rows, bool last)
{
    QMutexLocker lock(&m_mutex);
    if (m_rows.isEmpty())
        m_rows = std::move(rows);
    else
        m_rows.append(std::move(rows));
    rows = QList<MessageListRow>();
    if (last)
        m_ended = true;
    m_changed.wakeAll();
    if (!m_notified) {
        m_notified = true;
        // Posted to the feed itself: a feed destroyed meanwhile takes the
        // call with it.
        QMetaObject::invokeMethod(this, &MessageListFeed::rowsReady, Qt::QueuedConnection);
    }
}

QList<MessageListRow> MessageListFeed::take(bool *ended)
{
    QMutexLocker lock(&m_mutex);
    m_notified = false;
    if (ended)
        *ended = m_ended;
    return std::exchange(m_rows, QList<MessageListRow>());
}

void MessageListFeed::waitFor(qsizetype count)
{
    QMutexLocker lock(&m_mutex);
    while (!m_ended && m_rows.size() < count)
        m_changed.wait(&m_mutex);
}

void MessageListFeed::waitForEnd()
{
    QMutexLocker lock(&m_mutex);
    while (!m_ended)
        m_changed.wait(&m_mutex);
}

bool MessageListFeed::takeKeys(QList<qint64> *keys)
{
    QMutexLocker lock(&m_mutex);
    if (!m_ended || !m_keysComplete)
        return false;
    *keys = std::exchange(m_keys, QList<qint64>());
    m_keysComplete = false;
    return true;
}

bool MessageListFeed::ended() const
{
    QMutexLocker lock(&m_mutex);
    return m_ended;
}

QString MessageListFeed::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

bool MessageListFeed::damaged() const
{
    QMutexLocker lock(&m_mutex);
    return m_damaged;
}

} // namespace bf
