/*
 * Checks ScriptedDialogs, the test double for bf::Dialogs: answers are queued with expect calls
 * that chain, then taken through the Dialogs interface. allUsed tells whether every scripted
 * answer was used, and log keeps one entry for each call. Certificate answers are scripted per
 * host and port, and the last certificate asked about stays readable afterwards. The last test
 * uses the base class's acceptCertificate to check that, by default, it turns into a question box
 * listing the certificate's details.
 */
#include "ScriptedDialogs.h"

#include <QTest>

// The test double itself: answers come back in script order.
class TstScriptedDialogs : public QObject {
    Q_OBJECT
private slots:
    void answersInOrder()
    {
        ScriptedDialogs d;
        d.expectQuestion(QStringLiteral("Delete?"), true)
            .expectInformation(QStringLiteral("Done"))
            .expectPrompt(QStringLiteral("Name:"), QStringLiteral("Input"), QStringLiteral("x"));
        // Calls go through the base reference, the way the program makes them.
        bf::Dialogs &dialogs = d;
        QVERIFY(dialogs.question(QStringLiteral("Delete?")));
        dialogs.information(QStringLiteral("Done"));
        QCOMPARE(dialogs.prompt(QStringLiteral("Name:"), QStringLiteral("Input"), QString(), false),
                 std::optional<QString>(QStringLiteral("x")));
        QVERIFY(d.allUsed());
        QCOMPARE(d.log().size(), 3);
    }

    static bf::ServerCertificate certificate(const QString &host, quint16 port,
                                             const QString &reason, const QString &fingerprint)
    {
        bf::ServerCertificate c;
        c.host = host;
        c.port = port;
        c.reason = reason;
        c.fingerprint = fingerprint;
        c.subject = QStringLiteral("CN=localhost");
        c.issuer = QStringLiteral("CN=Brightfern Test CA");
        // Times are UTC, so the default question text shows them with a UTC suffix whatever the
        // machine's time zone.
        c.validFrom = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
        c.validUntil = QDateTime(QDate(2026, 5, 1), QTime(8, 0, 30), Qt::UTC);
        return c;
    }

    void certificateQuestion()
    {
        ScriptedDialogs d;
        // Answers are per host and port: 993 is refused and 995 accepted.
        d.expectCertificate(QStringLiteral("mail.example.org"), 993, false)
            .expectCertificate(QStringLiteral("mail.example.org"), 995, true);
        bf::Dialogs &dialogs = d;
        QVERIFY(!dialogs.acceptCertificate(certificate(QStringLiteral("mail.example.org"), 993,
                                                       QStringLiteral("self-signed certificate"),
                                                       QStringLiteral("AB:CD"))));
        QVERIFY(dialogs.acceptCertificate(certificate(QStringLiteral("mail.example.org"), 995,
                                                      QStringLiteral("hostname mismatch"),
                                                      QStringLiteral("EF:01"))));
        // These hold the last certificate asked about, the one for port 995.
        QCOMPARE(d.certificateReason(), QStringLiteral("hostname mismatch"));
        QCOMPARE(d.certificateFingerprint(), QStringLiteral("EF:01"));
        QCOMPARE(d.certificate().subject, QStringLiteral("CN=localhost"));
    }

    // Without an override the question is a "Question" box (the window
    // layer): the certificate's subject, issuer and dates, and that Yes is
    // remembered for this server and port.
    void certificateQuestionByDefault()
    {
        // Plain calls Dialogs' own acceptCertificate, which asks through question(), so the script
        // answers it as a question box, not as a certificate answer.
        struct Plain : ScriptedDialogs {
            bool acceptCertificate(const bf::ServerCertificate &c) override
            {
                return Dialogs::acceptCertificate(c);
            }
        } d;
        // The whole text must match, including the dates formatted from validFrom and validUntil.
        d.expectQuestion(QStringLiteral("The certificate of localhost (port 10993) could not be "
                                        "verified: self-signed certificate.\n\n"
                                        "Issued to: CN=localhost\n"
                                        "Issued by: CN=Brightfern Test CA\n"
                                        "Valid from: 2024-05-01 08:00:00 UTC\n"
                                        "Valid until: 2026-05-01 08:00:30 UTC\n"
                                        "SHA-256 fingerprint:\nAB:CD\n\n"
                                        "Trust this certificate and connect anyway? Yes is "
                                        "remembered for this server and port: later connections "
                                        "to localhost on port 10993 accept this certificate "
                                        "without asking."),
                         true);
        bf::Dialogs &dialogs = d;
        QVERIFY(dialogs.acceptCertificate(certificate(QStringLiteral("localhost"), 10993,
                                                      QStringLiteral("self-signed certificate"),
                                                      QStringLiteral("AB:CD"))));
    }
};

QTEST_GUILESS_MAIN(TstScriptedDialogs)
#include "tst_scripteddialogs.moc"
