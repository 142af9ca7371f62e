/*
 * Tests the account rules that need no settings file. They cover the refusal texts for email
 * addresses and port fields, filling in user name, servers, ports and SSL from an address's
 * domain, and the default port for each protocol. Each _data function builds rows that the slot of
 * the same name fetches and checks one call against. Fields is registered as a metatype so it can
 * be a column, and the toString specialisation lets QCOMPARE print both records when they differ.
 */
#include "settings/AccountRules.h"

#include <QTest>

using bf::AccountRules;
using Fields = AccountRules::Fields;
using Port = AccountRules::Port;

// Needed before QTest::addColumn<Fields> and QFETCH can carry Fields through test rows.
Q_DECLARE_METATYPE(Fields)

static Fields fields(const QString &email, const QString &user = QString(),
                     const QString &in = QString(), const QString &out = QString(),
                     const QString &inPort = QStringLiteral("110"),
                     const QString &outPort = QStringLiteral("25"), bool ssl = false)
{
    // The default ports 110 and 25 and SSL off are the POP defaults, so a row only spells out the
    // fields that differ from them.
    return Fields{email, user, in, out, inPort, outPort, ssl};
}

namespace QTest
{
// QTest frees the returned text with delete[], which matches the new[] allocation of qstrdup.
template <> char *toString(const Fields &f)
{
    return qstrdup(QStringLiteral("{%1|%2|%3|%4|%5|%6|%7}")
                       .arg(f.email, f.userName, f.incomingServer, f.outgoingServer, f.incomingPort,
                            f.outgoingPort,
                            f.useSsl ? QStringLiteral("ssl") : QStringLiteral("plain"))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TstAccountRules : public QObject
{
    Q_OBJECT

private slots:
    // An empty expected message means the address is accepted. Only an empty or blank address and
    // one without "@" are refused. "@" alone passes, and a leading blank is not refused.
    void addressRefusal_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("Please specify email adress. Can't add empty email!");
        const QString invalid = QStringLiteral("Not a valid email address!");
        QTest::newRow("empty") << QString() << empty;
        QTest::newRow("blanks") << QStringLiteral("   ") << empty;
        QTest::newRow("no at") << QStringLiteral("someone.example.org") << invalid;
        QTest::newRow("at only is enough") << QStringLiteral("@") << QString();
        QTest::newRow("leading blank passes") << QStringLiteral(" ann@example.org") << QString();
    }
    void addressRefusal()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        QCOMPARE(AccountRules::addressRefusal(email), message);
    }

    // Each row gives the fields before fillIn and what it must return.
    void fillIn_data()
    {
        QTest::addColumn<Fields>("before");
        QTest::addColumn<Fields>("after");

        // For provider 1 the user name becomes the whole address, replacing "old", with its case
        // kept. The ports become 995 and 465 and SSL is turned on.
        QTest::newRow("provider 1")
            << fields(QStringLiteral("Ann@GMail.com"), QStringLiteral("old"))
            << fields(QStringLiteral("Ann@GMail.com"), QStringLiteral("Ann@GMail.com"),
                      QStringLiteral("pop.gmail.com"), QStringLiteral("smtp.gmail.com"),
                      QStringLiteral("995"), QStringLiteral("465"), true);
        QTest::newRow("provider 2, first domain")
            << fields(QStringLiteral("bob@hotmail.com"))
            << fields(QStringLiteral("bob@hotmail.com"), QStringLiteral("bob@hotmail.com"),
                      QStringLiteral("pop3.live.com"), QStringLiteral("smtp.live.com"),
                      QStringLiteral("995"), QStringLiteral("25"), true);
        // Provider 2 overwrites ports that were already set. Here 143 and 143 become 995 and 25.
        QTest::newRow("provider 2, second domain")
            << fields(QStringLiteral("bob@live.com"), QString(), QString(), QString(),
                      QStringLiteral("143"), QStringLiteral("143"))
            << fields(QStringLiteral("bob@live.com"), QStringLiteral("bob@live.com"),
                      QStringLiteral("pop3.live.com"), QStringLiteral("smtp.live.com"),
                      QStringLiteral("995"), QStringLiteral("25"), true);
        // Provider 3 takes only the part before "@" as the user name. It keeps ports 110 and 25
        // but still turns SSL on.
        QTest::newRow("provider 3 takes the part before @")
            << fields(QStringLiteral("carl@yahoo.com"), QStringLiteral("x"))
            << fields(QStringLiteral("carl@yahoo.com"), QStringLiteral("carl"),
                      QStringLiteral("pop.mail.yahoo.com"), QStringLiteral("smtp.mail.yahoo.com"),
                      QStringLiteral("110"), QStringLiteral("25"), true);
        // Once either server field has text, a provider's address fills in nothing, not even the
        // user name.
        QTest::newRow("provider 3 with an outgoing server changes nothing")
            << fields(QStringLiteral("carl@yahoo.com"), QString(), QString(),
                      QStringLiteral("mine"))
            << fields(QStringLiteral("carl@yahoo.com"), QString(), QString(),
                      QStringLiteral("mine"));
        QTest::newRow("provider 1 with an incoming server changes nothing")
            << fields(QStringLiteral("a@gmail.com"), QString(), QStringLiteral("in"))
            << fields(QStringLiteral("a@gmail.com"), QString(), QStringLiteral("in"));
        // Any other domain gives "pop." and "smtp." joined to the domain with its case kept. Its
        // ports and SSL are left as they were.
        QTest::newRow("other domain")
            << fields(QStringLiteral("dora@Example.ORG"))
            << fields(QStringLiteral("dora@Example.ORG"), QStringLiteral("dora"),
                      QStringLiteral("pop.Example.ORG"), QStringLiteral("smtp.Example.ORG"));
        QTest::newRow("other domain keeps ports and ssl")
            << fields(QStringLiteral("dora@x.org"), QString(), QString(), QString(),
                      QStringLiteral("1"), QStringLiteral("2"), true)
            << fields(QStringLiteral("dora@x.org"), QStringLiteral("dora"),
                      QStringLiteral("pop.x.org"), QStringLiteral("smtp.x.org"),
                      QStringLiteral("1"), QStringLiteral("2"), true);
        // The leading blank stays in the user name, " dora". The domain after "@" has none, so the
        // servers are unaffected.
        QTest::newRow("leading blank")
            << fields(QStringLiteral(" dora@x.org"))
            << fields(QStringLiteral(" dora@x.org"), QStringLiteral(" dora"),
                      QStringLiteral("pop.x.org"), QStringLiteral("smtp.x.org"));
        // Unlike the providers, another domain with a server already typed still gets its user
        // name filled in.
        QTest::newRow("other domain, servers typed: user name only")
            << fields(QStringLiteral("dora@x.org"), QString(), QStringLiteral("in"))
            << fields(QStringLiteral("dora@x.org"), QStringLiteral("dora"), QStringLiteral("in"));
        QTest::newRow("other domain, user name kept")
            << fields(QStringLiteral("dora@x.org"), QStringLiteral("me"))
            << fields(QStringLiteral("dora@x.org"), QStringLiteral("me"),
                      QStringLiteral("pop.x.org"), QStringLiteral("smtp.x.org"));
        // A blank domain still gives the user name but no servers.
        QTest::newRow("blank domain: no servers")
            << fields(QStringLiteral("dora@  "))
            << fields(QStringLiteral("dora@  "), QStringLiteral("dora"));
        // Without "@", and for an empty address, fillIn returns the fields unchanged.
        QTest::newRow("no at: nothing")
            << fields(QStringLiteral("dora")) << fields(QStringLiteral("dora"));
        QTest::newRow("empty: nothing") << fields(QString()) << fields(QString());
    }
    void fillIn()
    {
        QFETCH(Fields, before);
        QFETCH(Fields, after);
        QCOMPARE(AccountRules::fillIn(before), after);
    }

    // Port is carried as int because the enum is not registered as a metatype. The outgoing
    // message adds "Setting it back to default".
    void portRefusal_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString in = QStringLiteral(
            " that you have entered in the incoming port field is not a valid number.");
        const QString out = QStringLiteral(" that you have entered in the outgoing port field is "
                                           "not a valid number. Setting it back to default.");
        QTest::newRow("number") << int(Port::Incoming) << QStringLiteral("995") << QString();
        // Any text that parses as an integer is accepted, however large or negative it is as a
        // port.
        QTest::newRow("huge is fine")
            << int(Port::Outgoing) << QStringLiteral("99999") << QString();
        QTest::newRow("negative is fine")
            << int(Port::Outgoing) << QStringLiteral("-1") << QString();
        QTest::newRow("letter in") << int(Port::Incoming) << QStringLiteral("11a")
                                   << QStringLiteral("The value \"11a\"") + in;
        QTest::newRow("empty in") << int(Port::Incoming) << QString()
                                  << QStringLiteral("The value \"\"") + in;
        QTest::newRow("empty out")
            << int(Port::Outgoing) << QString() << QStringLiteral("The value \"\"") + out;
        // A leading blank is refused, so the text is not trimmed before it is parsed.
        QTest::newRow("blank out") << int(Port::Outgoing) << QStringLiteral(" 25")
                                   << QStringLiteral("The value \" 25\"") + out;
        QTest::newRow("sign only")
            << int(Port::Incoming) << QStringLiteral("-") << QStringLiteral("The value \"-\"") + in;
        // Eleven digits overflow the parsed number and are refused like letters.
        QTest::newRow("too big for a number")
            << int(Port::Incoming) << QStringLiteral("99999999999")
            << QStringLiteral("The value \"99999999999\"") + in;
    }
    void portRefusal()
    {
        QFETCH(int, port);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A nullopt result, meaning the port is accepted, becomes an empty string to match the
        // rows that expect no message.
        QCOMPARE(AccountRules::portRefusal(Port(port), text).value_or(QString()), message);
    }

    void defaultPorts()
    {
        // A second argument of true gives 110 and 25, and false gives 143 for both. This matches
        // the POP and IMAP editor defaults in tst_accounts.
        QCOMPARE(AccountRules::defaultPort(Port::Incoming, true), QStringLiteral("110"));
        QCOMPARE(AccountRules::defaultPort(Port::Outgoing, true), QStringLiteral("25"));
        QCOMPARE(AccountRules::defaultPort(Port::Incoming, false), QStringLiteral("143"));
        QCOMPARE(AccountRules::defaultPort(Port::Outgoing, false), QStringLiteral("143"));
    }
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstAccountRules)
#include "tst_accountrules.moc"
