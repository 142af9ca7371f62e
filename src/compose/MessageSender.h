#pragma once

#include "compose/ComposedMessage.h"
#include "protocols/SmtpClient.h"

#include <functional>
#include <optional>

namespace bf
{

class Dialogs;
class LineConnection;
class Settings;
class TDataForm;

// "Send now" without its window: the composer's one SMTP connection, set up
// afresh for the chosen account before every message, the send itself, and
// the copy filed in the Sent mailbox. The window layer shows the status
// window through the hooks; bfmail-tool runs the same steps without one.
class MessageSender
{
public:
    // What the status window is told.
    struct Hooks {
        std::function<void()> showStatus; // "Sending mail. Please wait.."
        std::function<void()> sent;       // "Mail sent successfully!", button "OK"
        std::function<void()> closeStatus;
    };
    enum class Result { NotSent, SentAndStored, SentNotStored };

    // The connection must outlive the sender.
    MessageSender(TDataForm &data, Settings &settings, Dialogs &dialogs,
                  LineConnection &connection);
    ~MessageSender();

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The mailbox the shared table is switched back to after the Sent copy.
    void setShownMailbox(const std::optional<QString> &mailbox) { m_shown = mailbox; }
    // False: nothing is filed in Sent (bfmail-tool send --no-copy).
    void setFileSentCopy(bool file) { m_fileCopy = file; }
    // Supplies the Date of the message and of its copy (tests fix it).
    void setClock(std::function<QDateTime()> clock);

    // Configures the connection for account n (host OS or else IS, the
    // port rule, TLS after IsSSL, user name and password) and opens it after
    // closing any earlier one. The password comes from the account, or from
    // the password prompt when it keeps none; a cancelled prompt returns
    // false and opens nothing. A refused connection or greeting throws the
    // connection's bf::Error.
    bool SetUserInfoData(int account);

    // Sends the message through account n and files the copy in Sent (tried
    // twice, then the "Write failed" box). The message is checked first: a
    // To, Cc or Bcc text the parser refuses and a connection that cannot be
    // opened throw their bf::Error before anything is sent. A failure while
    // sending is shown in the "Error" box and gives NotSent.
    Result SendMessageToServer(const ComposedMessage &message, int account);

    // The ID of the Sent copy of the last message, when it was filed.
    std::optional<qint64> sentCopyId() const { return m_sentId; }

    SmtpClient &client() { return m_client; }
    // Says QUIT and closes the connection, when it is open. Never fails.
    void close();

    static QString errorText(const QString &error);
    static QString recoveredText();

private:
    TDataForm &m_data;
    Settings &m_settings;
    Dialogs &m_dialogs;
    SmtpClient m_client;
    Hooks m_hooks;
    std::optional<QString> m_shown;
    std::function<QDateTime()> m_clock;
    bool m_fileCopy = true;
    std::optional<qint64> m_sentId;
};

} // namespace bf
