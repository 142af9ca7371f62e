/*
 * Sends one composed message. The sending model is built first, which may throw on a refused
 * address; SetUserInfoData then sets the SMTP client up for the account and connects; the message
 * is sent; and, unless turned off, a copy is filed in Sent through OutgoingMessageSaver. The hooks
 * bracket the send for the status window. A bf::Error while sending or filing is shown and gives
 * NotSent, and m_sentId holds the ID of the copy of the current message only.
 */
#include "MessageSender.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "compose/OutgoingMessageSaver.h"
#include "compose/SmtpAccount.h"
#include "settings/ConnectionPassword.h"
#include "store/TDataForm.h"

namespace bf
{

MessageSender::MessageSender(TDataForm &data, Settings &settings, Dialogs &dialogs,
                             LineConnection &connection)
    : m_data(data), m_settings(settings), m_dialogs(dialogs), m_client(connection)
{
}

MessageSender::~MessageSender()
{
    close();
}

void MessageSender::setClock(std::function<QDateTime()> clock)
{
    // The clock goes both to the client and, through m_clock, to the saver that files the Sent
    // copy.
    m_clock = clock;
    m_client.setClock(std::move(clock));
}

QString MessageSender::errorText(const QString &error)
{
    // The error text is trimmed, quoted, and set between CR characters.
    return QStringLiteral("The following error accurred when I tried to send the message: ") +
           QLatin1Char('\r') + QLatin1Char('"') + error.trimmed() + QLatin1Char('"') +
           QLatin1Char('\r');
}

QString MessageSender::recoveredText()
{
    return QStringLiteral("Recovered from write fail! All records should now be ok! Note, that "
                          "the current message may not have been saved in the sent folder, but "
                          "was sent!");
}

void MessageSender::close()
{
    m_client.disconnectFromServer();
}

bool MessageSender::SetUserInfoData(int account)
{
    // Closes any earlier connection first so that the settings of this account take effect.
    close();
    const SmtpAccount smtp = SmtpAccount::read(m_settings, account);
    // Asked before anything is opened: a cancelled prompt connects nowhere.
    const std::optional<QString> password =
        obtainConnectionPassword(m_settings, account, m_dialogs);
    // A cancelled prompt returns before any client setting changes.
    if (!password)
        return false;
    m_client.setHost(smtp.host);
    m_client.setPort(smtp.port);
    m_client.setUseTls(smtp.useTls);
    m_client.setUserName(smtp.userName);
    m_client.setPassword(*password);
    if (!m_client.isConnected())
        m_client.connectToServer();
    return true;
}

MessageSender::Result MessageSender::SendMessageToServer(const ComposedMessage &message,
                                                         int account)
{
    // Reset so that the ID of an earlier message is never reported for this one.
    m_sentId.reset();
    // Refused addresses are found before any connection is made.
    const MailMessage outgoing = message.sendingModel(m_data.attachmentsFolder());
    // This call is outside the try block: a refused connection or greeting reaches the caller as a
    // bf::Error and shows no box here.
    if (!SetUserInfoData(account))
        return Result::NotSent;

    if (m_hooks.showStatus)
        m_hooks.showStatus();
    try {
        if (!m_client.isConnected())
            m_client.connectToServer();
        m_client.send(outgoing);
        if (m_hooks.sent)
            m_hooks.sent();
        if (m_fileCopy) {
            OutgoingMessageSaver saver(m_data, m_dialogs);
            saver.setShownMailbox(m_shown);
            if (m_clock)
                saver.setClock(m_clock);
            m_sentId = saver.saveWithRetry(message, QStringLiteral("Sent"),
                                           OutgoingMessageSaver::sentFailureText());
        }
    } catch (const Error &e) {
        // The match ignores case, so "Write failure" in any case shows the recovered box before
        // the error box.
        if (e.message().toLower().contains(QLatin1String("write failure")))
            m_dialogs.message(recoveredText(), QStringLiteral("Write failed recover!"),
                              Dialogs::Icon::Information, Dialogs::Ok);
        if (m_hooks.closeStatus)
            m_hooks.closeStatus();
        m_dialogs.error(errorText(e.message()));
        return Result::NotSent;
    }
    if (m_hooks.closeStatus)
        m_hooks.closeStatus();
    // A message sent with no copy requested counts as SentAndStored; with a copy requested but not
    // filed, e.g. after both save tries failed, the result is SentNotStored.
    return m_sentId || !m_fileCopy ? Result::SentAndStored : Result::SentNotStored;
}

} // namespace bf
