/*
 * Tests how accounts are kept in MailClient.ini: scrambling and unscrambling of passwords, and
 * AccountList counting, reading, adding and removing numbered sections with renumbering. It also
 * covers the port defaults for the editor and for connecting, account labels, and
 * obtainConnectionPassword, which falls back to a prompt. One temporary folder serves the whole
 * object, and init deletes the file so every test function starts without it. Several Settings
 * objects on the same path are used to check what actually reached the disk.
 */
#include "FileSizeCap.h"
#include "ScriptedDialogs.h"
#include "common/Error.h"
#include "settings/AccountList.h"
#include "settings/ConnectionPassword.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstAccounts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }

    // Gives every field a value that differs per account, so a record read back after renumbering
    // shows which account it came from. Odd i is POP without SSL and even i the reverse.
    static AccountRecord sample(int i)
    {
        AccountRecord a;
        a.realName = QStringLiteral("Name %1").arg(i);
        a.email = QStringLiteral("user%1@example.org").arg(i);
        a.userName = QStringLiteral("login%1").arg(i);
        // Kept scrambled, in the form the list stores, so read() results compare equal to
        // sample().
        a.password = scramblePassword(QStringLiteral("pw%1").arg(i));
        a.incomingServer = QStringLiteral("pop%1.example.org").arg(i);
        a.outgoingServer = QStringLiteral("smtp%1.example.org").arg(i);
        a.incomingPort = QString::number(990 + i);
        a.outgoingPort = QString::number(460 + i);
        a.isPop = i % 2 == 1;
        a.isSsl = i % 2 == 0;
        return a;
    }

private slots:
    void init() { QFile::remove(path()); }

    // Each character code is doubled and followed by "*". So "abc", with codes 97, 98 and 99,
    // gives "194*196*198*", a blank gives 64 and "*" gives 84. An empty password gives an empty
    // string.
    void scramble_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("194*196*198*");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank kept") << QStringLiteral(" ") << QStringLiteral("64*");
        QTest::newRow("star") << QStringLiteral("*") << QStringLiteral("84*");
        QTest::newRow("Latin-1 from its 8-bit code")
            << QString::fromUtf8("\xc3\xa9") << QStringLiteral("466*");
        QTest::newRow("Latin-1 upper half")
            << QString::fromUtf8("\xc2\xa3\xc3\xbf\xc3\x80") << QStringLiteral("326*510*384*");
        QTest::newRow("beyond Latin-1 as UTF-8 bytes")
            << QString::fromUtf8("\xd0\xb6") << QStringLiteral("416*364*");
        QTest::newRow("euro sign as UTF-8 bytes")
            << QString::fromUtf8("\xe2\x82\xac") << QStringLiteral("452*260*344*");
        QTest::newRow("Latin-1 then beyond")
            << QString::fromUtf8("\xc3\xa9\xd0\xb6x") << QStringLiteral("466*416*364*240*");
        QTest::newRow("beyond then Latin-1")
            << QString::fromUtf8("\xe2\x82\xac\xc3\xa9") << QStringLiteral("452*260*344*466*");
        QTest::newRow("outside the BMP")
            << QString::fromUtf8("\xf0\x9f\x98\x80\xc3\xa9")
            << QStringLiteral("480*318*304*256*466*");
    }
    void scramble()
    {
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QCOMPARE(scramblePassword(password), stored);
        // Every scrambled row must also unscramble back to the original password.
        QCOMPARE(unscramblePassword(stored), std::optional<QString>(password));
    }

    void unscramble_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("clear");
        // Text without any "*" is taken as a plain password and returned unchanged, blanks
        // included.
        QTest::newRow("plain, no star") << QStringLiteral("secret") << QStringLiteral("secret");
        QTest::newRow("plain keeps blanks")
            << QStringLiteral(" se cret ") << QStringLiteral(" se cret ");
        // Whatever follows the last "*" is dropped, so the trailing "200" adds nothing.
        QTest::newRow("text after last star dropped")
            << QStringLiteral("194*196*198*200") << QStringLiteral("abc");
        QTest::newRow("blank pieces skipped")
            << QStringLiteral("194** *196*") << QStringLiteral("ab");
        // Halving rounds down, so 195 gives 97, "a", just as 194 does.
        QTest::newRow("odd value halved down") << QStringLiteral("195*") << QStringLiteral("a");
        // 706 is 194 plus 512, and it gives "a" as 194 does.
        QTest::newRow("modulo 256") << QStringLiteral("706*") << QStringLiteral("a");
        // A lone "*" has only an empty piece and gives an empty password.
        QTest::newRow("lone star") << QStringLiteral("*") << QString();
        QTest::newRow("Latin-1 byte from older files")
            << QStringLiteral("466*") << QString::fromUtf8("\xc3\xa9");
        // Earlier versions scrambled the UTF-8 bytes of every character.
        QTest::newRow("UTF-8 of a Latin-1 letter, written before")
            << QStringLiteral("390*338*") << QString::fromUtf8("\xc3\xa9");
        QTest::newRow("UTF-8 of a mixed password, written before")
            << QStringLiteral("194*390*338*416*364*") << QString::fromUtf8("a\xc3\xa9\xd0\xb6");
    }
    void unscramble()
    {
        QFETCH(QString, stored);
        QFETCH(QString, clear);
        QCOMPARE(unscramblePassword(stored), std::optional<QString>(clear));
    }

    void unscrambleRefusesPiecesThatAreNotNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        // Any piece that is not a decimal number makes the whole result nullopt. This includes a
        // "$" hexadecimal form and digits followed by letters.
        QTest::newRow("letters") << QStringLiteral("194*ab*");
        QTest::newRow("digits and letters") << QStringLiteral("19x*");
        QTest::newRow("hexadecimal") << QStringLiteral("$C2*");
    }
    void unscrambleRefusesPiecesThatAreNotNumbers()
    {
        QFETCH(QString, stored);
        QCOMPARE(unscramblePassword(stored), std::nullopt);
    }

    // With no file the count is 0, and read(1) gives a default record that is POP without SSL.
    void missingAccountReadsDefaults()
    {
        Settings s(path());
        AccountList list(s);
        QCOMPARE(list.count(), 0);
        const AccountRecord a = list.read(1);
        QCOMPARE(a, AccountRecord());
        QVERIFY(a.isPop);
        QVERIFY(!a.isSsl);
    }

    // Every account is a section: a count of a million in a file of a few
    // sections must not make menus and loops run through a million accounts.
    void countIsBoundedByTheSections()
    {
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Written by hand with CRLF line ends: AccCount claims a million accounts, but only
            // sections 1 and 2 exist. Their EM values become the labels.
            f.write("[Accounts]\r\nAccCount=1000000\r\n[1]\r\nEM=a@x\r\n[2]\r\nEM=b@x\r\n");
        }
        Settings s(path());
        AccountList list(s);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.labels(), QStringList({QStringLiteral("a@x"), QStringLiteral("b@x")}));
        // A gap inside the count stays an (empty) account, as the numbering says.
        s.eraseSection(QStringLiteral("1"));
        QCOMPARE(list.count(), 2);
    }

    // A negative AccCount counts as no accounts at all.
    void negativeCountReadsAsNone()
    {
        Settings s(path());
        s.writeInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), -2);
        QCOMPARE(AccountList(s).count(), 0);
    }

    void editorPortDefaults_data()
    {
        QTest::addColumn<bool>("isPop");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("pop") << true << QStringLiteral("110") << QStringLiteral("25");
        QTest::newRow("imap") << false << QStringLiteral("143") << QStringLiteral("143");
    }
    // Only IsPop is written, so both ports are absent. readForEditor fills them with the
    // protocol's defaults, while read leaves them empty and incomingPortNumber falls back to the
    // default.
    void editorPortDefaults()
    {
        QFETCH(bool, isPop);
        QFETCH(QString, in);
        QFETCH(QString, out);
        Settings s(path());
        s.writeBool(QStringLiteral("1"), QStringLiteral("IsPop"), isPop);
        AccountList list(s);
        QCOMPARE(list.readForEditor(1).incomingPort, in);
        QCOMPARE(list.readForEditor(1).outgoingPort, out);
        // At connection time an absent port is empty.
        QCOMPARE(list.read(1).incomingPort, QString());
        QCOMPARE(list.read(1).incomingPortNumber(), isPop ? 110 : 143);
    }

    // incomingPortNumber trims blanks around the text. Empty text or text that is not a number
    // falls back to 110 for POP and 143 for IMAP.
    void incomingPortNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isPop");
        QTest::addColumn<int>("port");
        QTest::newRow("number") << QStringLiteral("995") << true << 995;
        QTest::newRow("blanks around") << QStringLiteral(" 993 ") << false << 993;
        QTest::newRow("empty pop") << QString() << true << 110;
        QTest::newRow("word imap") << QStringLiteral("abc") << false << 143;
    }
    void incomingPortNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, isPop);
        QFETCH(int, port);
        AccountRecord a;
        a.incomingPort = text;
        a.isPop = isPop;
        QCOMPARE(a.incomingPortNumber(), port);
    }

    void label_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("label");
        // The label is "name <email>". A blank name gives the bare email, and an untrimmed name
        // such as " Ann " keeps its blanks, which is why there are two spaces before "<".
        QTest::newRow("name") << QStringLiteral("Ann Smith") << QStringLiteral("ann@x.org")
                              << QStringLiteral("Ann Smith <ann@x.org>");
        QTest::newRow("blank name")
            << QStringLiteral("   ") << QStringLiteral("ann@x.org") << QStringLiteral("ann@x.org");
        QTest::newRow("name kept as typed")
            << QStringLiteral(" Ann ") << QStringLiteral("a@x") << QStringLiteral(" Ann  <a@x>");
    }
    void label()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, label);
        Settings s(path());
        AccountRecord a;
        a.realName = name;
        a.email = email;
        AccountList list(s);
        // add returns the new account's number, here 1 in an empty file.
        QCOMPARE(list.add(a), 1);
        QCOMPARE(list.label(1), label);
        QCOMPARE(list.labels(), QStringList{label});
    }

    // add appends at count plus one and raises AccCount. It writes all ten keys in a fixed order,
    // even for fields that are false.
    void addAppendsAndWritesAllKeys()
    {
        Settings s(path());
        AccountList list(s);
        QCOMPARE(list.add(sample(1)), 1);
        QCOMPARE(list.add(sample(2)), 2);
        QCOMPARE(s.readInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 0), 2);
        QCOMPARE(s.keys(QStringLiteral("2")),
                 (QStringList{QStringLiteral("RealN"), QStringLiteral("EM"),
                              QStringLiteral("UserNa"), QStringLiteral("PW"), QStringLiteral("IS"),
                              QStringLiteral("OS"), QStringLiteral("IP"), QStringLiteral("OP"),
                              QStringLiteral("IsSSL"), QStringLiteral("IsPop")}));
        // Sample 2 is even, so IsPop is stored as "0".
        QCOMPARE(s.readString(QStringLiteral("2"), QStringLiteral("IsPop"), QString()),
                 QStringLiteral("0"));
        // A fresh Settings on the same path proves the scrambled password reached the file.
        QCOMPARE(Settings(path()).readString(QStringLiteral("1"), QStringLiteral("PW"), QString()),
                 scramblePassword(QStringLiteral("pw1")));
        QCOMPARE(list.read(1), sample(1));
        QCOMPARE(list.read(2), sample(2));
    }

    // left lists which samples must sit at numbers 1, 2 and so on after the removal.
    void removeRenumbers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QList<int>>("left"); // the samples left, in order
        QTest::newRow("2 of 4") << 4 << 2 << QList<int>{1, 3, 4};
        QTest::newRow("first of 3") << 3 << 1 << QList<int>{2, 3};
        QTest::newRow("last of 3") << 3 << 3 << QList<int>{1, 2};
        QTest::newRow("only account") << 1 << 1 << QList<int>{};
    }
    void removeRenumbers()
    {
        QFETCH(int, count);
        QFETCH(int, removed);
        QFETCH(QList<int>, left);
        Settings s(path());
        AccountList list(s);
        for (int i = 1; i <= count; ++i)
            list.add(sample(i));
        list.remove(removed);
        QCOMPARE(list.count(), left.size());
        for (int i = 0; i < left.size(); ++i)
            QCOMPARE(list.read(i + 1), sample(left[i]));
        // The last section is gone, not left behind as a copy.
        QVERIFY(!s.sectionExists(QString::number(count)));
    }

    // Erasing section 3 leaves a gap inside the count. Removing account 1 moves 2 to 1, the gap to
    // 2 and 4 to 3, and deletes section 4.
    void removeSkipsMissingSection()
    {
        Settings s(path());
        AccountList list(s);
        for (int i = 1; i <= 4; ++i)
            list.add(sample(i));
        s.eraseSection(QStringLiteral("3"));
        list.remove(1);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.read(1), sample(2));
        QVERIFY(!s.sectionExists(QStringLiteral("2"))); // the gap moves down with the others
        QCOMPARE(list.read(3), sample(4));
        QVERIFY(!s.sectionExists(QStringLiteral("4")));
    }

    void removeThatFailsHalfWayKeepsTheMovedAccount()
    {
        // Account 3 holds keys that are written last when it becomes account
        // 2, and the ten keys written out take more room than the two small
        // sections they replace. With the file size capped at what it was,
        // the write of the new section 2 fails half-way.
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Accounts]\r\nAccCount=3\r\n\r\n[1]\r\nEM=a@x\r\n\r\n"
                    "[2]\r\nEM=b@x\r\n\r\n[3]\r\nEM=c@x\r\nOP=587\r\nIsPop=0\r\n\r\n");
        }
        // The size before the removal is taken as the cap, so any write that grows the file fails.
        const qint64 size = QFileInfo(path()).size();
        Settings s(path());
        AccountList list(s);

        {
            // The cap only lasts for this block, so the reread below is not limited. If the cap
            // cannot be applied, the test fails instead of passing without a limit.
            FileSizeCap cap(size);
            QVERIFY(cap.active());
            QVERIFY_THROWS_EXCEPTION(Error, list.remove(2));
        }

        // What was account 3 is still in the file, every key of it.
        Settings reread(path());
        QCOMPARE(reread.readString(QStringLiteral("3"), QStringLiteral("EM"), QString()),
                 QStringLiteral("c@x"));
        QCOMPARE(reread.readString(QStringLiteral("3"), QStringLiteral("OP"), QString()),
                 QStringLiteral("587"));
        QCOMPARE(reread.readBool(QStringLiteral("3"), QStringLiteral("IsPop"), true), false);
    }

    void removeNeverGoesBelowZero()
    {
        Settings s(path());
        AccountList list(s);
        // write() puts account 1 in place but leaves AccCount absent, so the count reads as 0.
        list.write(1, sample(1)); // a section without a count
        list.remove(1);
        // Removing from a count of 0 writes 0, not -1, and still deletes the section.
        QCOMPARE(s.readInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), -1), 0);
        QVERIFY(!s.sectionExists(QStringLiteral("1")));
    }

    // A scrambled password is returned unscrambled without a prompt, and text without "*" is
    // returned as typed, trailing blank included. An empty or blank stored value asks, and the
    // typed text is returned untrimmed. A cancelled prompt gives nullopt.
    void connectionPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<std::optional<QString>>("result");
        const std::optional<QString> none;
        QTest::newRow("scrambled") << QStringLiteral("194*196*198*") << false << none
                                   << std::optional<QString>(QStringLiteral("abc"));
        QTest::newRow("plain, hand-written") << QStringLiteral("letmein ") << false << none
                                             << std::optional<QString>(QStringLiteral("letmein "));
        QTest::newRow("empty asks, typed as typed")
            << QString() << true << std::optional<QString>(QStringLiteral(" typed "))
            << std::optional<QString>(QStringLiteral(" typed "));
        QTest::newRow("blank asks")
            << QStringLiteral("  ") << true << std::optional<QString>(QStringLiteral("x"))
            << std::optional<QString>(QStringLiteral("x"));
        QTest::newRow("cancelled prompt") << QString() << true << none << none;
    }
    void connectionPassword()
    {
        QFETCH(QString, stored);
        QFETCH(bool, asks);
        QFETCH(std::optional<QString>, typed);
        QFETCH(std::optional<QString>, result);
        Settings s(path());
        AccountRecord a = sample(1);
        a.password = stored;
        AccountList(s).add(a);
        ScriptedDialogs dialogs;
        // A prompt is queued only for the rows that expect one. If a prompt came that no row
        // expected, it would find no answer waiting.
        if (asks)
            dialogs.expectEnterPassword(QStringLiteral("Please enter the account password."),
                                        typed);
        QCOMPARE(obtainConnectionPassword(s, 1, dialogs), result);
        // What was typed is never stored.
        QCOMPARE(s.readString(QStringLiteral("1"), QStringLiteral("PW"), QStringLiteral("?")),
                 stored);
    }

    void damagedPasswordNamesTheAccount()
    {
        Settings s(path());
        AccountList list(s);
        list.add(sample(1));
        AccountRecord a = sample(2);
        // "x9" is not a number, so this password cannot be unscrambled.
        a.password = QStringLiteral("194*x9*");
        list.add(a);
        ScriptedDialogs dialogs;
        try {
            obtainConnectionPassword(s, 2, dialogs);
            QFAIL("no error");
        } catch (const Error &e) {
            // The error names the account by its label in quotes. It is given as the failure text
            // so a mismatch shows the whole message.
            QVERIFY2(e.message().contains(QStringLiteral("\"Name 2 <user2@example.org>\"")),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("cannot be read")));
        }
        // The damaged account 2 does not stop account 1 being read, and its stored password comes
        // back in clear as "pw1".
        QCOMPARE(list.storedPassword(1), QStringLiteral("pw1"));
    }
};

// Only settings files and scripted dialogs are used, so no QApplication is created.
QTEST_GUILESS_MAIN(TstAccounts)
#include "tst_accounts.moc"
