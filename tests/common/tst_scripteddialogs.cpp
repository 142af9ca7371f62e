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
        bf::Dialogs &dialogs = d;
        QVERIFY(dialogs.question(QStringLiteral("Delete?")));
        dialogs.information(QStringLiteral("Done"));
        QCOMPARE(dialogs.prompt(QStringLiteral("Name:"), QStringLiteral("Input"), QString(), false),
                 std::optional<QString>(QStringLiteral("x")));
        QVERIFY(d.allUsed());
        QCOMPARE(d.log().size(), 3);
    }

    void certificateQuestion()
    {
        ScriptedDialogs d;
        d.expectCertificate(QStringLiteral("mail.example.org"), 993, false)
            .expectCertificate(QStringLiteral("mail.example.org"), 995, true);
        bf::Dialogs &dialogs = d;
        QVERIFY(!dialogs.acceptCertificate(QStringLiteral("mail.example.org"), 993,
                                           QStringLiteral("self-signed certificate"),
                                           QStringLiteral("AB:CD")));
        QVERIFY(dialogs.acceptCertificate(QStringLiteral("mail.example.org"), 995,
                                          QStringLiteral("hostname mismatch"),
                                          QStringLiteral("EF:01")));
        QCOMPARE(d.certificateReason(), QStringLiteral("hostname mismatch"));
        QCOMPARE(d.certificateFingerprint(), QStringLiteral("EF:01"));
    }

    // Without an override the question is a "Question" box (the window layer).
    void certificateQuestionByDefault()
    {
        struct Plain : ScriptedDialogs {
            bool acceptCertificate(const QString &host, quint16 port, const QString &reason,
                                   const QString &fingerprint) override
            {
                return Dialogs::acceptCertificate(host, port, reason, fingerprint);
            }
        } d;
        d.expectQuestion(QStringLiteral("The certificate of localhost (port 10993) could not be "
                                        "verified: self-signed certificate.\n\n"
                                        "SHA-256 fingerprint:\nAB:CD\n\n"
                                        "Trust this certificate and connect anyway?"),
                         true);
        bf::Dialogs &dialogs = d;
        QVERIFY(dialogs.acceptCertificate(QStringLiteral("localhost"), 10993,
                                          QStringLiteral("self-signed certificate"),
                                          QStringLiteral("AB:CD")));
    }
};

QTEST_GUILESS_MAIN(TstScriptedDialogs)
#include "tst_scripteddialogs.moc"
