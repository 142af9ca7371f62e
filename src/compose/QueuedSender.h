#pragma once

#include "protocols/SmtpClient.h"

#include <QList>
#include <QString>

#include <functional>

namespace bf
{

class Dialogs;
class LineConnection;
class Settings;
class TDataForm;

// "Send queued" without its window: every message of the Queued mailbox is
// rebuilt from its stored row, sent through the account its From address
// names and, once the server took it, moved to Sent. The window layer shows
// the progress through the hooks; bfmail-tool runs the same steps without
// one.
//
// A message the server accepted is moved at once, in one transaction that
// writes the Sent row, re-keys its attachment list and only then removes the
// Queued row: a crash or a cancel never leaves a sent message queued to go
// out again, and a failed move leaves it in Queued rather than nowhere.
class QueuedSender
{
public:
    struct StoredHeader {
        QString from;
        QString subject;
        QString to;
        QString cc;
        QString bcc;
    };
    struct Hooks {
        std::function<void(const QString &)> counter; // "( i / n)"
        std::function<void(int)> messageProgress;     // 0 to 100
        std::function<void(int)> totalProgress;       // 0 to 100
        std::function<void(const QString &)> current; // the subject being sent
        std::function<void()> idle;                   // lets pending events run
    };
    struct Summary {
        int total = 0;
        int failures = 0;
        int sent = 0; // accepted by the server (moved or not)
        bool cancelled = false;
    };

    // The connection must outlive the sender.
    QueuedSender(TDataForm &data, Settings &settings, Dialogs &dialogs,
                 LineConnection &connection);
    ~QueuedSender();

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // False: an account that keeps no password fails its message with an
    // error instead of asking (bfmail-tool).
    void setAskPasswords(bool ask) { m_askPasswords = ask; }
    // The mailbox the shared table is switched back to after the run.
    void setShownMailbox(const std::optional<QString> &mailbox) { m_shown = mailbox; }

    // The number of messages in Queued.
    int queuedCount();

    // Sends the queue. The cancel flag is looked at between messages only.
    Summary run();
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    SmtpClient &client() { return m_client; }
    // Says QUIT and closes the connection, when it is open. Never fails.
    void close();

    static StoredHeader parseStoredHeader(const QString &hdrs);
    // The address of a From text: after the first "<" without the last
    // character, else the whole text when it holds "@", else empty.
    static QString fromAddress(const QString &fromText);
    // The accounts whose EM holds the address, in order (the last one wins).
    static QList<int> matchingAccounts(Settings &settings, const QString &address);
    // A text with its line breaks made CR LF and one at its end.
    static QString crLfLines(const QString &text);

    static QString emptyQueueText();
    static QString counterText(int i, int n);
    static QString summaryText(int failures);
    static QString doneText(bool errors);
    static QString noPasswordText(int account);

private:
    bool sendOne(qint64 id);
    bool configure(int account, bool reusing);
    bool moveToSent(qint64 id);
    void hookMessage(int percent);

    TDataForm &m_data;
    Settings &m_settings;
    Dialogs &m_dialogs;
    SmtpClient m_client;
    Hooks m_hooks;
    std::optional<QString> m_shown;
    bool m_askPasswords = true;
    bool m_cancelled = false;
    bool m_configured = false;
    QString m_previousFrom;
};

} // namespace bf
