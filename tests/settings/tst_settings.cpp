/*
 * Tests Settings, which reads and writes sectioned key=value files. Every test uses MailClient.ini
 * in one temporary folder, and init removes that file before each test function, so each test
 * starts with no file and builds what it needs through writeFile. Lookups are checked with
 * sections and keys in any case. Writes are compared byte for byte, covering CRLF line ends, the
 * file's original encoding and the lines the user wrote. Failed writes must throw bf::Error and
 * leave the file as it was.
 */
#include "common/Error.h"
#include "settings/Settings.h"
#include "FileSizeCap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using bf::Settings;

class TstSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("MailClient.ini")); }
    void writeFile(const QByteArray &text)
    {
        QFile f(path());
        // A failed open is recorded, but QVERIFY returns only from this helper; the calling test
        // goes on and then fails its own checks.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray fileBytes() const
    {
        QFile f(path());
        // The marker text makes a byte comparison fail visibly when the file is missing, rather
        // than match an expected empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

private slots:
    void writeCutShortKeepsTheFile()
    {
        // A save that the disk cuts short must fail and leave the file as it
        // was, never commit the part that got written.
        const QByteArray original = "[A]\r\nk=v\r\n\r\n[B]\r\nkeep=this\r\n\r\n";
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        Settings s(path());
        {
            // The cap is sized to the file as it stands and lasts only for this block, so the
            // longer value cannot be stored in full, while the checks after the block run without
            // it. QVERIFY on active makes the test fail, not pass, where no cap can be set.
            bf::FileSizeCap cap(original.size());
            QVERIFY(cap.active());
            QVERIFY_THROWS_EXCEPTION(bf::Error, s.writeString(QStringLiteral("A"), QStringLiteral("k"),
                                                          QStringLiteral("a much longer value")));
        }
        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        // The object stays usable after the failure and still reads a section that the failed
        // write never touched.
        QCOMPARE(s.readString(QStringLiteral("B"), QStringLiteral("keep"), QString()),
                 QStringLiteral("this"));
    }

    // QTest calls init before every test function wherever it is declared, so the test above also
    // starts without the file.
    void init() { QFile::remove(path()); }

    void missingFileGivesDefaultsAndFirstWriteCreatesIt()
    {
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"),
                              QStringLiteral("In")),
                 QStringLiteral("In"));
        QCOMPARE(s.readBool(QStringLiteral("Tips"), QStringLiteral("doShow"), true), true);
        // Reads of a missing file return the defaults and must not create it; only a write does.
        QVERIFY(!QFile::exists(path()));
        s.writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"), QStringLiteral("Sent"));
        QVERIFY(QFile::exists(path()));
        // A newly created file gets no read permission for group or others.
        QCOMPARE(QFile::permissions(path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        Settings other(path());
        // A second object finds the value even though section and key are spelled in another case.
        QCOMPARE(other.readString(QStringLiteral("applicationopt"), QStringLiteral("STARTIN"), QString()),
                 QStringLiteral("Sent"));
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("12") << 12;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("hex 0x") << QByteArray("0x1F") << 31;
        QTest::newRow("hex 0X") << QByteArray("0X10") << 16;
        QTest::newRow("hex $") << QByteArray("$FF") << 255;
        // Only text that is a whole number counts. 12pt, empty text and yes all give the default
        // 10, yet readString still returns the text itself.
        QTest::newRow("number then letters") << QByteArray("12pt") << 10;
        QTest::newRow("empty") << QByteArray("") << 10;
        QTest::newRow("word") << QByteArray("yes") << 10;
        // The range is exactly that of int. One past either end, and hex such as 0x80000000
        // (2147483648), falls back to the default instead of wrapping.
        QTest::newRow("largest int") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("smallest int") << QByteArray("-2147483648") << int(-2147483647 - 1);
        QTest::newRow("above int") << QByteArray("2147483648") << 10;
        QTest::newRow("below int") << QByteArray("-2147483649") << 10;
        QTest::newRow("far above int") << QByteArray("99999999999999999999") << 10;
        QTest::newRow("hex above int") << QByteArray("0x80000000") << 10;
        QTest::newRow("hex $ above int") << QByteArray("$100000000") << 10;
    }
    void integers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        writeFile("[ApplicationOpt]\r\nFontS=" + stored + "\r\n");
        Settings s(path());
        QCOMPARE(s.readInteger(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), 10), expected);
        // The text itself comes back unchanged.
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), QStringLiteral("8")),
                 QString::fromUtf8(stored));
    }

    void booleans_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        // Any non-zero number reads as true; text that is no number gives the default back.
        QTest::newRow("2 is true") << QByteArray("2") << false << true;
        QTest::newRow("yes gives default true") << QByteArray("yes") << true << true;
        QTest::newRow("yes gives default false") << QByteArray("yes") << false << false;
    }
    void booleans()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        // Lines ended by LF alone are read too, and lower-case x and b find section X and key B.
        writeFile("[X]\nB=" + stored + "\n");
        Settings s(path());
        QCOMPARE(s.readBool(QStringLiteral("x"), QStringLiteral("b"), def), expected);
    }

    // Files that earlier versions or 8-bit editors wrote: read as Latin-1, and
    // written back byte for byte the same way while every value fits.
    void latin1FileIsReadAndWrittenAsLatin1()
    {
        writeFile("; Einstellungen f\xfcr Ren\xe9\r\n[1]\r\nRealN=Ren\xe9 M\xfcller\r\nPW=466*\r\n");
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("1"), QStringLiteral("RealN"), QString()),
                 QString::fromUtf8("Ren\xc3\xa9 M\xc3\xbcller"));
        s.writeString(QStringLiteral("1"), QStringLiteral("OS"), QString::fromUtf8("smtp.caf\xc3\xa9"));
        // The new value fits Latin-1, so é is stored as the single byte 0xE9. Existing lines keep
        // their bytes, and the new key follows PW with CRLF.
        QCOMPARE(fileBytes(), QByteArray("; Einstellungen f\xfcr Ren\xe9\r\n[1]\r\nRealN=Ren\xe9 "
                                         "M\xfcller\r\nPW=466*\r\nOS=smtp.caf\xe9\r\n"));
        Settings again(path());
        QCOMPARE(again.readString(QStringLiteral("1"), QStringLiteral("OS"), QString()),
                 QString::fromUtf8("smtp.caf\xc3\xa9"));
    }

    void valueBeyondLatin1SwitchesTheFileToUtf8()
    {
        writeFile("; f\xfcr\r\n[1]\r\nRealN=Ren\xe9\r\n");
        Settings s(path());
        // The new value holds a letter outside Latin-1, so the whole file is rewritten as UTF-8:
        // the comment's 0xFC becomes C3 BC and é becomes C3 A9.
        s.writeString(QStringLiteral("1"), QStringLiteral("RealN"), QString::fromUtf8("\xd0\x96\xc3\xa9"));
        QCOMPARE(fileBytes(), QByteArray("; f\xc3\xbcr\r\n[1]\r\nRealN=\xd0\x96\xc3\xa9\r\n"));
        Settings again(path());
        QCOMPARE(again.readString(QStringLiteral("1"), QStringLiteral("RealN"), QString()),
                 QString::fromUtf8("\xd0\x96\xc3\xa9"));
    }

    void utf8FileStaysUtf8_data()
    {
        QTest::addColumn<QByteArray>("bom");
        QTest::newRow("plain") << QByteArray();
        QTest::newRow("with byte-order mark") << QByteArray("\xef\xbb\xbf");
    }
    void utf8FileStaysUtf8()
    {
        QFETCH(QByteArray, bom);
        // A byte-order mark, when present, is written back in front, and the new value stays
        // UTF-8.
        writeFile(bom + "[1]\r\nRealN=Ren\xc3\xa9\r\n");
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("1"), QStringLiteral("RealN"), QString()),
                 QString::fromUtf8("Ren\xc3\xa9"));
        s.writeString(QStringLiteral("1"), QStringLiteral("OS"), QString::fromUtf8("\xc3\xbc"));
        QCOMPARE(fileBytes(), bom + "[1]\r\nRealN=Ren\xc3\xa9\r\nOS=\xc3\xbc\r\n");
    }

    void byteOrderMarkBeforeLatin1IsKept()
    {
        // Latin-1 bytes after a byte-order mark are still read as Latin-1, and the mark survives
        // the rewrite unchanged.
        writeFile("\xef\xbb\xbf[1]\r\nRealN=Ren\xe9\r\n");
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("1"), QStringLiteral("RealN"), QString()),
                 QString::fromUtf8("Ren\xc3\xa9"));
        s.writeString(QStringLiteral("1"), QStringLiteral("IS"), QStringLiteral("pop.x"));
        QCOMPARE(fileBytes(), QByteArray("\xef\xbb\xbf[1]\r\nRealN=Ren\xe9\r\nIS=pop.x\r\n"));
    }

    void newFileIsUtf8()
    {
        Settings s(path());
        s.writeString(QStringLiteral("1"), QStringLiteral("RealN"), QString::fromUtf8("Ren\xc3\xa9"));
        // A file the object creates itself is UTF-8 with no byte-order mark and CRLF line ends.
        QCOMPARE(fileBytes(), QByteArray("[1]\r\nRealN=Ren\xc3\xa9\r\n"));
    }

    // Lines the program does not write itself belong to the user and stay
    // where they were through every kind of write.
    void rewritesKeepCommentsBlankAndUnknownLines()
    {
        writeFile("; Brightfern Mail settings\n"
                  "\n"
                  "[ApplicationOpt]\n"
                  "; where to start\n"
                  "StartIn = In\n"
                  "WarnOnDel=1\n"
                  "this line means nothing\n"
                  "\n"
                  "; the skip list\n"
                  "[SkipAttachments]\n"
                  "FileTypeCount=1\n"
                  "0=pif\n");
        Settings s(path());
        // The lower-case section name finds ApplicationOpt. WarnOnDel is replaced on its own line,
        // and the new FontT follows the section's last key, WarnOnDel, ahead of the unknown line.
        s.writeBool(QStringLiteral("applicationopt"), QStringLiteral("WarnOnDel"), false);
        s.writeString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontT"), QStringLiteral("Arial"));
        // A section that does not exist yet is appended at the end, after one blank line.
        s.writeString(QStringLiteral("Tips"), QStringLiteral("doShow"), QStringLiteral("1"));
        QCOMPARE(fileBytes(), QByteArray("; Brightfern Mail settings\r\n"
                                         "\r\n"
                                         "[ApplicationOpt]\r\n"
                                         "; where to start\r\n"
                                         "StartIn = In\r\n"
                                         "WarnOnDel=0\r\n"
                                         "FontT=Arial\r\n"
                                         "this line means nothing\r\n"
                                         "\r\n"
                                         "; the skip list\r\n"
                                         "[SkipAttachments]\r\n"
                                         "FileTypeCount=1\r\n"
                                         "0=pif\r\n"
                                         "\r\n"
                                         "[Tips]\r\n"
                                         "doShow=1\r\n"));
        // Space around the key is ignored, but the value keeps the space after the equals sign.
        QCOMPARE(s.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("StartIn"), QString()),
                 QStringLiteral(" In"));

        s.deleteKey(QStringLiteral("ApplicationOpt"), QStringLiteral("FontT"));
        // The erased section takes everything up to the next header with it, including the blank
        // line before Tips. The comment above its header belongs to the section before and stays.
        s.eraseSection(QStringLiteral("SkipAttachments"));
        QCOMPARE(fileBytes(), QByteArray("; Brightfern Mail settings\r\n"
                                         "\r\n"
                                         "[ApplicationOpt]\r\n"
                                         "; where to start\r\n"
                                         "StartIn = In\r\n"
                                         "WarnOnDel=0\r\n"
                                         "this line means nothing\r\n"
                                         "\r\n"
                                         "; the skip list\r\n"
                                         "[Tips]\r\n"
                                         "doShow=1\r\n"));
    }

    // A section written twice reads as one: its first key of a name wins, and
    // new keys go after its last key.
    void repeatedSectionsAndKeys()
    {
        writeFile("[A]\nk=1\n[B]\nx=1\n[a]\nK=2\nm=3\n");
        Settings s(path());
        // [A] and [a] merge: k from the first block beats K=2 in the second, and m from the second
        // block is found too.
        QCOMPARE(s.readString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("1"));
        QCOMPARE(s.readString(QStringLiteral("A"), QStringLiteral("m"), QString()), QStringLiteral("3"));
        // Each key is listed once, in the spelling first seen.
        QCOMPARE(s.keys(QStringLiteral("a")), (QStringList{QStringLiteral("k"), QStringLiteral("m")}));
        s.writeString(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("4"));
        // Deleting k removes every copy, K=2 included, so the default comes back. The new n lands
        // after m, the merged section's last key.
        s.deleteKey(QStringLiteral("A"), QStringLiteral("k"));
        QCOMPARE(s.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QCOMPARE(fileBytes(), QByteArray("[A]\r\n[B]\r\nx=1\r\n[a]\r\nm=3\r\nn=4\r\n"));
        // No section name here is a number, so the answer is 0.
        QCOMPARE(s.lastNumberedSection(100), 0);
    }

    // Long sections are searched through an index of their own; short and
    // long ones must find the same keys by the same rules.
    void longSectionFindsEveryKey_data()
    {
        QTest::addColumn<int>("keys");
        QTest::newRow("short") << 5;
        // The row names mark 16 keys as the size where the index takes over, so the rows test
        // below it, at it and above it.
        QTest::newRow("at the switch") << 16;
        QTest::newRow("long") << 300;
    }
    void longSectionFindsEveryKey()
    {
        QFETCH(int, keys);
        QByteArray text = "[Skip]\n";
        for (int i = 0; i < keys; ++i)
            text += "Key" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\n";
        text += "[other]\nx=1\n[SKIP]\n";
        for (int i = 0; i < keys; ++i)
            text += "KEY" + QByteArray::number(i) + "=late\n"; // repeats: the first one wins
        text += "extra=e\n";
        writeFile(text);
        Settings s(path());
        for (int i = 0; i < keys; ++i)
            QCOMPARE(s.readString(QStringLiteral("skip"), QStringLiteral("kEy%1").arg(i), QString()),
                     QStringLiteral("v%1").arg(i));
        QCOMPARE(s.readString(QStringLiteral("Skip"), QStringLiteral("Extra"), QString()),
                 QStringLiteral("e"));
        // The repeated KEY lines add no names, so the count is the original keys plus extra.
        QCOMPARE(s.keys(QStringLiteral("Skip")).size(), keys + 1);
        // Rewriting key0 changes the first copy in place, so Key0 keeps its spelling and its first
        // position. The key added goes after extra, the merged section's last key.
        s.writeString(QStringLiteral("Skip"), QStringLiteral("key0"), QStringLiteral("new"));
        s.writeString(QStringLiteral("Skip"), QStringLiteral("added"), QStringLiteral("a"));
        Settings again(path());
        QCOMPARE(again.readString(QStringLiteral("Skip"), QStringLiteral("KEY0"), QString()),
                 QStringLiteral("new"));
        QCOMPARE(again.readString(QStringLiteral("Skip"), QStringLiteral("added"), QString()),
                 QStringLiteral("a"));
        QCOMPARE(again.keys(QStringLiteral("Skip")).first(), QStringLiteral("Key0"));
        QCOMPARE(again.keys(QStringLiteral("Skip")).last(), QStringLiteral("added"));
    }

    void lastNumberedSection_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("last");
        QTest::newRow("far beyond") << 1000000 << 7;
        QTest::newRow("cut by the limit") << 6 << 3;
        QTest::newRow("exactly") << 7 << 7;
        QTest::newRow("none below") << 0 << 0;
    }
    void lastNumberedSection()
    {
        QFETCH(int, limit);
        QFETCH(int, last);
        // The numbered sections are 1, 3, 7, 8 and 09. [8] holds no key and [09] has a leading
        // zero, and the expected 7 shows neither is counted. The limit is inclusive: 7 gives 7, 6
        // gives 3 and 0 gives 0.
        writeFile("[Accounts]\nAccCount=9\n[1]\nEM=a\n[3]\nEM=c\n[7]\nEM=g\n[8]\n[09]\nEM=i\n");
        QCOMPARE(Settings(path()).lastNumberedSection(limit), last);
    }

    // Counted lists visit the keys that exist, whatever the count says.
    void numberedValuesAreBoundedByTheKeys_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count far beyond the keys") << 1000000 << QStringLiteral("0=pif,1=,5=exe");
        QTest::newRow("count cuts the list") << 2 << QStringLiteral("0=pif,1=");
        QTest::newRow("zero") << 0 << QString();
        QTest::newRow("negative") << -4 << QString();
    }
    void numberedValuesAreBoundedByTheKeys()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        // The count stored in the file is not used. Keys come back in ascending number whatever
        // their order in the file; 01, x and -1 are skipped, and the empty 1= is kept. Count 2
        // yields 0 and 1, count 1000000 still yields only 0, 1 and 5, and zero or a negative count
        // yields nothing.
        writeFile("[SkipAttachments]\nFileTypeCount=1000000\n5=exe\n0=pif\n01=bat\nx=com\n-1=scr\n1=\n");
        Settings s(path());
        QStringList got;
        for (const auto &[n, value] : s.numberedValues(QStringLiteral("skipattachments"), count))
            got << QString::number(n) + QLatin1Char('=') + value;
        QCOMPARE(got.join(QLatin1Char(',')), expected);
    }

    void readsAreCappedAt2047Characters()
    {
        writeFile("[X]\nLong=" + QByteArray(5000, 'a') + "\n");
        Settings s(path());
        // Values longer than 2047 characters are cut on read, so 5000 a's come back as 2047.
        QCOMPARE(s.readString(QStringLiteral("X"), QStringLiteral("Long"), QString()).size(), 2047);
    }

    void eraseSectionAndSectionExists()
    {
        Settings s(path());
        // Writes into a missing file create both sections from scratch.
        s.writeInteger(QStringLiteral("SkipAttachments"), QStringLiteral("FileTypeCount"), 2);
        s.writeString(QStringLiteral("SkipAttachments"), QStringLiteral("0"), QStringLiteral("pif"));
        s.writeString(QStringLiteral("Other"), QStringLiteral("K"), QStringLiteral("v"));
        QVERIFY(s.sectionExists(QStringLiteral("skipattachments")));
        s.eraseSection(QStringLiteral("SKIPATTACHMENTS"));
        QVERIFY(!s.sectionExists(QStringLiteral("SkipAttachments")));
        // After the erase, the section's keys read as the default, while the other section is
        // untouched.
        QCOMPARE(s.readString(QStringLiteral("SkipAttachments"), QStringLiteral("0"), QString()), QString());
        QCOMPARE(s.readString(QStringLiteral("Other"), QStringLiteral("K"), QString()), QStringLiteral("v"));
        QVERIFY(!s.sectionExists(QStringLiteral("Nowhere")));
    }

    void seesChangesMadeByAnotherWriter()
    {
        Settings a(path());
        Settings b(path());
        QCOMPARE(a.readInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 0), 0);
        b.writeInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 3);
        // a read the file before b wrote to it, yet a still sees 3, so reads pick up a change that
        // another object made to the file in between.
        QCOMPARE(a.readInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 0), 3);
    }

    void refusedWriteRaisesTheFilesPath()
    {
        // The parent of this path is a plain file, so no one may create it.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = m_dir.filePath(QStringLiteral("blocker/MailClient.ini"));
        Settings s(file);
        try {
            s.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
            QFAIL("the write should have been refused");
        } catch (const bf::Error &e) {
            // The message names the file's full path after the words Unable to write to.
            QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(file));
        }
    }

    void unreadableFileIsNeverReplaced()
    {
        // A folder where the file should be cannot be read as a file, even by root.
        QVERIFY(QDir().mkpath(path()));
        Settings s(path());
        QCOMPARE(s.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
                 QStringLiteral("def"));
        // Reading gives the default, but writing must throw rather than put a file in place of the
        // folder.
        QVERIFY_THROWS_EXCEPTION(bf::Error, s.writeString(QStringLiteral("A"), QStringLiteral("k"),
                                                          QStringLiteral("v")));
        QVERIFY(QFileInfo(path()).isDir());
        // The folder is removed here because init's QFile::remove would not delete a folder at
        // that path, and later tests would find it.
        QVERIFY(QDir().rmdir(path()));
    }
};

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
