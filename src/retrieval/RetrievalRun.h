#pragma once

#include "retrieval/ReceivedMessageStorer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace bf
{

class Dialogs;
class Error;
class MailSource;
class Settings;
class TDataForm;

// One message waiting on the server, as the header list shows it.
struct HeaderRow {
    int number = 0; // the server's message number, never shifted by a failed row
    QString from;   // "Name <address>" or the bare address
    QString subject;
    QDateTime date;   // invalid when the header has none
    qint64 size = -1; // POP3: LIST; IMAP4: 9999
    bool ticked = true;

    // "<size> bytes" below 1 KiB, else "<size / 1024> kb".
    static QString sizeText(qint64 size);
};

// A check-mail run of one account without any window: list the headers
// waiting on the server, then download, store and delete them by the
// transfer rules. The check-mail dialog drives it; so does bfmail-tool fetch.
//
// The run never loses a message: a message is deleted on the server only
// after it was stored (committed), and the store is made durable before the
// deletions take effect (POP3 QUIT, IMAP4 STORE and EXPUNGE). When the
// connection drops half-way the run stops, keeps what it stored and says so;
// nothing is deleted then. When the disk is full it stops as well, with one
// message naming the folder. A message larger than the account's limit, or
// one another program deleted meanwhile, is skipped with a status line and
// left alone on the server.
class RetrievalRun
{
public:
    struct Hooks {
        std::function<void(const QString &)> status; // a line for the status box
        std::function<void()> beep;                  // the connection is made
        std::function<void(int row)> rowChanged;     // a row was added or its size set
    };

    enum class Listing { Listed, NoMessages, ConnectFailed, SelectRefused };

    struct Outcome {
        int stored = 0;  // messages stored
        int deleted = 0; // messages deleted (or marked deleted) on the server
        int failed = 0;  // messages to download that were not stored
        bool connectionLost = false;
        bool attachmentsSkipped = false;
        bool stopped = false;  // requestStop() ended the run early
        bool diskFull = false; // a store failed for want of disk space
    };

    RetrievalRun(MailSource &source, TDataForm &data, Settings &settings, Dialogs &dialogs,
                 Hooks hooks);

    // Connects (unless connected) and lists every waiting message's header.
    // A failure to connect or log in, an inbox the server refuses to select
    // and an empty mailbox are told to the user and answered as such. A
    // failed header fetch leaves that message out. Other failures (STAT,
    // LIST, a connection lost while listing) are thrown as bf::Error; the
    // rows listed so far stay.
    Listing listHeaders();

    QList<HeaderRow> &rows() { return m_rows; }
    const QList<HeaderRow> &rows() const { return m_rows; }

    // Downloads, stores and deletes by the rules (re-read for every row),
    // then disconnects. A refused DELE or STORE is thrown as bf::Error; what
    // was stored stays stored. When the connection has to be made again and
    // the server's message count is no longer the listed one, nothing is
    // touched and bf::Error is thrown.
    Outcome download();

    // download(), then the closing message: "Operation complete", the longer
    // one when attachments were skipped, the report of a lost connection or
    // of a full disk; none when the run was stopped on request.
    Outcome getAndDelete();

    // Asks a running download to stop (Cancel): the message being received
    // is still stored, no further one is asked for, and the run ends as
    // usual, with the deletions of what was stored and QUIT / LOGOUT. The
    // caller makes the connection give up on a silent server.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }

    // Closes the connection when it is open (QUIT / LOGOUT), after making the
    // store durable; when that fails the connection is dropped without QUIT,
    // so the server deletes nothing. Never throws.
    void close();

    bool stageMark() const { return m_stageMark; }
    ReceivedMessageStorer &storer() { return m_storer; }

private:
    enum class StoreResult { Stored, NotStored, DiskFull };

    void status(const QString &line);
    StoreResult storeTwice(const ReceivedMessage &message, const QByteArray &headers,
                           const QString &mailbox);
    void removeMarked(const QList<int> &numbers);
    void connectFailed(const Error &e, bool certificate);

    MailSource &m_source;
    TDataForm &m_data;
    Settings &m_settings;
    Dialogs &m_dialogs;
    Hooks m_hooks;
    ReceivedMessageStorer m_storer;
    QList<HeaderRow> m_rows;
    int m_listedCount = 0; // the message count of the session that listed the rows
    bool m_stageMark = false;
    bool m_skipped = false;
    bool m_stopRequested = false;
    QString diskFullText(int stored) const;

    QString m_diskFullText;   // the message of a run stopped by a full disk
    int m_diskFullNumber = 0; // the message that found the disk full
};

} // namespace bf
