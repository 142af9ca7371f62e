/*
 * Checks SmtpReply by feeding it the raw lines of one reply at a time. Each data row gives the
 * lines, the expected code and the expected text. The valid cases require isComplete() to be false
 * before every line and true after the last one. The invalid cases require addLine to throw
 * bf::Error at some point in the sequence.
 */
#include "common/Error.h"
#include "protocols/SmtpReply.h"

#include <QTest>

using bf::SmtpReply;

// One row per reply as servers send them.
class TstSmtpReply : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("single") << QList<QByteArray>{"250 2.0.0 Ok"} << 250
                                << QStringLiteral("2.0.0 Ok");
        // A bare code with no text after it produces a generated sentence that names the code.
        QTest::newRow("code only")
            << QList<QByteArray>{"354"} << 354 << QStringLiteral("The server replied 354.");
        // A dash after the code marks a continuation and a space marks the last line. The texts
        // after the separators are joined with newlines, so three lines give three text lines.
        QTest::newRow("multi-line")
            << QList<QByteArray>{"250-mail.example.com", "250-SIZE 1000", "250 AUTH LOGIN"} << 250
            << QStringLiteral("mail.example.com\nSIZE 1000\nAUTH LOGIN");
        // An empty continuation adds no text, not even an empty first line, so only "ready"
        // remains.
        QTest::newRow("empty continuation")
            << QList<QByteArray>{"220-", "220 ready"} << 220 << QStringLiteral("ready");
    }

    void parse()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, code);
        QFETCH(QString, text);
        SmtpReply reply;
        // isComplete() is checked before each line, so a reply that reports itself finished too
        // early fails here and not at the end.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY(!reply.isComplete());
            reply.addLine(lines.at(i));
        }
        QVERIFY(reply.isComplete());
        QCOMPARE(reply.code(), code);
        QCOMPARE(reply.text(), text);
    }

    void invalid_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("no code") << QList<QByteArray>{"hello"};
        QTest::newRow("short") << QList<QByteArray>{"25"};
        QTest::newRow("bad separator") << QList<QByteArray>{"250x ok"};
        // Every line must repeat the code of the first line, so 251 after "250-" is rejected.
        QTest::newRow("code changes") << QList<QByteArray>{"250-a", "251 b"};
    }

    void invalid()
    {
        QFETCH(QList<QByteArray>, lines);
        SmtpReply reply;
        QVERIFY_THROWS_EXCEPTION(bf::Error, {
            for (const QByteArray &line : lines)
                reply.addLine(line);
        });
    }
};

QTEST_GUILESS_MAIN(TstSmtpReply)
#include "tst_smtpreply.moc"
