/*
 * Implements the account-field rules as pure functions on texts that touch neither settings nor
 * widgets. fillIn first looks for a known provider whose domain appears in the lower-cased
 * address, then falls back to building server names from the domain. The port checks combine a
 * digit scan with QString::toInt.
 */
#include "AccountRules.h"

#include <QStringList>

namespace bf
{

namespace
{

// The mail providers whose servers are known. Each provider rule sets both
// servers, both ports, the SSL box and the user name.
struct Provider {
    QStringList domains; // with "@", lower case
    QString incomingServer;
    QString outgoingServer;
    QString incomingPort;
    QString outgoingPort;
    // True makes the user name the whole address; false makes it the part before "@".
    bool userIsWholeAddress;
};

const QList<Provider> &providers()
{
    // The table is built once, on the first call, and then shared.
    static const QList<Provider> list = {
        {{QStringLiteral("@gmail.com")},
         QStringLiteral("pop.gmail.com"),
         QStringLiteral("smtp.gmail.com"),
         QStringLiteral("995"),
         QStringLiteral("465"),
         true},
        {{QStringLiteral("@hotmail.com"), QStringLiteral("@live.com")},
         QStringLiteral("pop3.live.com"),
         QStringLiteral("smtp.live.com"),
         QStringLiteral("995"),
         QStringLiteral("25"),
         true},
        {{QStringLiteral("@yahoo.com")},
         QStringLiteral("pop.mail.yahoo.com"),
         QStringLiteral("smtp.mail.yahoo.com"),
         QStringLiteral("110"),
         QStringLiteral("25"),
         false},
    };
    return list;
}

} // namespace

QString AccountRules::addressRefusal(const QString &email)
{
    if (email.trimmed().isEmpty())
        return QStringLiteral("Please specify email adress. Can't add empty email!");
    if (!email.contains(QLatin1Char('@')))
        return QStringLiteral("Not a valid email address!");
    return QString();
}

AccountRules::Fields AccountRules::fillIn(const Fields &in)
{
    Fields out = in;
    const QString lower = in.email.toLower();
    // Server names are filled in only when both server fields are empty.
    const bool serversEmpty = in.incomingServer.isEmpty() && in.outgoingServer.isEmpty();
    const qsizetype at = in.email.indexOf(QLatin1Char('@'));
    const QString localPart = at < 0 ? QString() : in.email.left(at);

    // The first provider that matches wins. A match while servers are already set returns the
    // fields unchanged and skips the generic rule.
    for (const Provider &p : providers()) {
        bool matches = false;
        for (const QString &d : p.domains)
            matches = matches || lower.contains(d);
        if (!matches)
            continue;
        if (!serversEmpty)
            return out;
        out.incomingServer = p.incomingServer;
        out.outgoingServer = p.outgoingServer;
        out.incomingPort = p.incomingPort;
        out.outgoingPort = p.outgoingPort;
        out.useSsl = true;
        out.userName = p.userIsWholeAddress ? in.email : localPart;
        return out;
    }

    // Without an "@" there is no domain to build servers from and no part
    // before it to take as the user name.
    if (at < 0)
        return out;
    const QString domain = in.email.mid(at + 1);
    if (serversEmpty && !domain.trimmed().isEmpty()) {
        out.incomingServer = QStringLiteral("pop.") + domain;
        out.outgoingServer = QStringLiteral("smtp.") + domain;
    }
    // The user name is filled even when the servers were not, for example when they were already
    // set.
    if (out.userName.isEmpty())
        out.userName = localPart;
    return out;
}

QString AccountRules::defaultPort(Port port, bool isPop)
{
    // IMAP uses 143 for both the incoming and the outgoing port.
    if (!isPop)
        return QStringLiteral("143");
    return port == Port::Incoming ? QStringLiteral("110") : QStringLiteral("25");
}

bool AccountRules::isWholeNumber(const QString &text)
{
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        i = 1;
    // An empty text or a lone sign has no digits and is refused.
    if (i >= text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return false;
    // The digit scan accepts "99999999999", but toInt fails on it, so a number beyond the range of
    // an int is refused.
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

std::optional<QString> AccountRules::portRefusal(Port port, const QString &text)
{
    if (isWholeNumber(text))
        return std::nullopt;
    // The refusal quotes the rejected text as typed; only the outgoing message also says the field
    // is set back to its default.
    const QString head = QStringLiteral("The value \"") + text + QLatin1Char('"');
    if (port == Port::Incoming)
        return head + QStringLiteral(" that you have entered in the incoming port field is not a "
                                     "valid number.");
    return head + QStringLiteral(" that you have entered in the outgoing port field is not a valid "
                                 "number. Setting it back to default.");
}

} // namespace bf
