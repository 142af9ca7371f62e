// bfmail-tool list and seed, run as a user runs them.
#include "ToolRun.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstToolList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    // Two rows are written directly with known headers, body sizes, read states and attachments,
    // then list must print exactly six cells per line.
    void listsTheSixCellsInListOrder()
    {
        QTemporaryDir dir;
        {
            TDataForm data(dir.path());
            Database &db = data.database();
            Statement msg(db, QStringLiteral("INSERT INTO InMBX (READ, Hdrs, Msg, HasAttc) "
                                             "VALUES (?1, ?2, ?3, ?4)"));
            // READ 0 prints as Unread and READ 2 as Read(r); the first row is flagged as having
            // attachments.
            msg.bind(1, qint64(0))
                .bind(2, QStringLiteral("From: Ann <a@x.org>\r\nSubject: Hi\r\nDate: Mon, 1 Jan "
                                        "2024 09:00:00 +0000\r\n"))
                .bind(3, QString(2000, QLatin1Char('x')))
                .bind(4, qint64(1))
                .exec();
            // The second header block has an empty body and a total length of 39 characters, hence
            // "39 b" in the expected output.
            msg.bind(1, qint64(2))
                .bind(2, QStringLiteral("Subject: Z\u00fcrich From: b\r\nResent-From: c"))
                .bind(3, QString())
                .bind(4, qint64(0))
                .exec();
            Statement att(db, QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (1, "
                                             "'In', ?1)"));
            // Two CRLF-terminated names for message 1 in In give the "yes 2" cell.
            att.bind(1, QStringLiteral("a.pdf\r\nb.txt\r\n")).exec();
        }
        const Run r = tool({QStringLiteral("list"), dir.path(), QStringLiteral("In")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QString hdrs1 = QStringLiteral("From: Ann <a@x.org>\r\nSubject: Hi\r\nDate: Mon, 1 "
                                             "Jan 2024 09:00:00 +0000\r\n");
        QCOMPARE(r.out, QStringLiteral("Unread\tAnn <a@x.org>\tHi\tMon, 1 Jan 2024 09:00:00 "
                                       "+0000\tyes 2\t%1 kb\n"
                                       "Read(r)\tbc\t\t\tno\t39 b\n")
                            .arg((hdrs1.size() + 2000) / 1024));
    }

    void seedThenList()
    {
        QTemporaryDir dir;
        // The nested folder does not exist yet, so seed has to create it.
        const QString folder = dir.filePath(QStringLiteral("new/store"));
        const Run seeded =
            tool({QStringLiteral("seed"), folder, QStringLiteral("Sent"), QStringLiteral("300")});
        QCOMPARE(seeded.err, QString());
        QCOMPARE(seeded.code, 0);
        const Run listed = tool({QStringLiteral("list"), folder, QStringLiteral("Sent")});
        QCOMPARE(listed.code, 0);
        const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 300);
        int withAttachments = 0;
        const QStringList statuses = {QStringLiteral("Unread"), QStringLiteral("Read"),
                                      QStringLiteral("Read(r)"), QStringLiteral("Read(f)")};
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            QCOMPARE(cells.size(), 6);
            QVERIFY2(statuses.contains(cells[0]), qPrintable(line));
            QVERIFY2(cells[1].contains(QLatin1Char('@')), qPrintable(line));
            // Every seeded line needs a non-empty subject and date, a size in b or kb, and either
            // "no" or "yes N" for attachments.
            QVERIFY2(!cells[2].isEmpty() && !cells[3].isEmpty(), qPrintable(line));
            QVERIFY2(cells[5].endsWith(QLatin1String(" b")) ||
                         cells[5].endsWith(QLatin1String(" kb")),
                     qPrintable(line));
            if (cells[4] != QLatin1String("no")) {
                QVERIFY2(cells[4].startsWith(QLatin1String("yes ")), qPrintable(line));
                ++withAttachments;
            }
        }
        // The bounds are loose because the test does not fix which seeded messages get
        // attachments.
        QVERIFY(withAttachments > 10);
        QVERIFY(withAttachments < 150);
        // Seeding again adds to the mailbox.
        QCOMPARE(tool({QStringLiteral("seed"), folder, QStringLiteral("Sent"), QStringLiteral("5")})
                     .code,
                 0);
        // 300 earlier messages plus 5 new ones gives 305.
        QCOMPARE(tool({QStringLiteral("list"), folder, QStringLiteral("Sent")})
                     .out.count(QLatin1Char('\n')),
                 305);
    }

    // With --ids each line starts with the message's ID, which show takes.
    void idsFeedShow()
    {
        QTemporaryDir dir;
        QCOMPARE(tool({QStringLiteral("seed"), dir.path(), QStringLiteral("In"), QStringLiteral("3")})
                     .code,
                 0);
        const Run plain = tool({QStringLiteral("list"), dir.path(), QStringLiteral("In")});
        const Run withIds =
            tool({QStringLiteral("list"), dir.path(), QStringLiteral("In"), QStringLiteral("--ids")});
        QCOMPARE(withIds.err, QString());
        QCOMPARE(withIds.code, 0);
        const QStringList plainLines = plain.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList lines = withIds.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QSet<QString> seen;
        for (int i = 0; i < lines.size(); ++i) {
            // The ID is the text before the first tab, and the rest must equal the plain line at
            // the same index, so --ids only adds a leading cell.
            const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
            const QString id = lines[i].left(tab);
            QCOMPARE(lines[i].mid(tab + 1), plainLines[i]);
            bool number = false;
            // The ID must be a positive integer, and show must accept it.
            QVERIFY(id.toLongLong(&number) > 0 && number);
            seen.insert(id);
            const Run shown = tool({QStringLiteral("show"), dir.path(), QStringLiteral("In"), id});
            QCOMPARE(shown.err, QString());
            QCOMPARE(shown.code, 0);
        }
        // Three distinct IDs mean no message was listed twice.
        QCOMPARE(seen.size(), 3);
    }

    // The arguments use the placeholders EMPTY for a folder without a store and STORE for a folder
    // holding a fresh store. DIR is never replaced, because usage is refused before any folder is
    // looked at.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("list without mailbox")
            << QStringList{QStringLiteral("list"), QStringLiteral("DIR")} << 2
            << QStringLiteral("usage: bfmail-tool list DIR MAILBOX");
        QTest::newRow("list without store")
            << QStringList{QStringLiteral("list"), QStringLiteral("EMPTY"), QStringLiteral("In")}
            << 1 << QStringLiteral("There is no message store in");
        QTest::newRow("list unknown mailbox")
            << QStringList{QStringLiteral("list"), QStringLiteral("STORE"), QStringLiteral("Work")}
            << 1 << QStringLiteral("The mailbox \"Work\" does not exist.");
        QTest::newRow("seed bad count")
            << QStringList{QStringLiteral("seed"), QStringLiteral("STORE"), QStringLiteral("In"),
                           QStringLiteral("many")}
            << 2 << QStringLiteral("COUNT must be a whole number");
        QTest::newRow("seed unknown mailbox")
            << QStringList{QStringLiteral("seed"), QStringLiteral("STORE"), QStringLiteral("Work"),
                           QStringLiteral("3")}
            << 1 << QStringLiteral("The mailbox \"Work\" does not exist.");
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The store lives in a subfolder, so the top folder stays storeless for the EMPTY rows.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("store")));
        {
            TDataForm store(dir.filePath(QStringLiteral("store")));
        }
        args.replaceInStrings(QStringLiteral("EMPTY"), dir.path());
        args.replaceInStrings(QStringLiteral("STORE"), dir.filePath(QStringLiteral("store")));
        const Run r = tool(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Refused runs print nothing on stdout; the expected text is matched as a substring of
        // stderr.
        QCOMPARE(r.out, QString());
        // Nothing was written.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bfMail.mdb"))));
    }
};

QTEST_GUILESS_MAIN(TstToolList)
#include "tst_toollist.moc"
