// bfmail-tool spell: unknown words with their places and suggestions.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TstSpell : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Run {
        int code;
        QString out;
        QString err;
    };
    // An empty tool runs BF_TOOL; a path runs a copied executable instead.
    Run run(const QStringList &args, const QByteArray &input, const QString &tool = QString())
    {
        QProcess p;
        p.start(tool.isEmpty() ? qEnvironmentVariable("BF_TOOL") : tool,
                QStringList{QStringLiteral("spell")} + args);
        p.write(input);
        // Closing stdin tells the tool the text has ended; without this it would wait until the 60
        // s timeout.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {-1, QString(), QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        // QVERIFY returns only from this helper, so a file that cannot be opened leaves the caller
        // to fail on the tool's output.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        // The dictionaries folder inside m_dir serves as the program folder for most tests and is
        // shared by all of them.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("dictionaries")));
        write(QStringLiteral("dictionaries/english.1-1-4.dic"),
              "the\nhouse\nhorse\nhoe\nis\nred\ndon't\n");
        write(QStringLiteral("dictionaries/french.1-0-0.dic"), "la\nmaison\nest\nrouge\n");
    }

    void listsUnknownWordsInOrder()
    {
        const Run r = run({m_dir.path()},
                          QByteArray("The hose is red.\r\nDON'T \xc3\xa9\xc3\xa9 Hoese x mp3\n"));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString::fromUtf8("1:5 hose\thouse, horse, hoe\n"
                                          "2:7 éé\t\n"
                                          "2:10 Hoese\tHouse, Horse, Hoe\n"));
    }

    void optionsAndLanguage()
    {
        write(QStringLiteral("MailClient.ini"),
              "[SpellCheck]\r\nIgnoreSingleChar=0\r\nIgnoreWordsWithNum=0\r\n");
        Run r = run({m_dir.path()}, "x mp3 house\n");
        QCOMPARE(r.out, QStringLiteral("1:1 x\t\n1:3 mp3\t\n"));
        // --language French selects the French dictionary, so only "house", starting at column 21,
        // is unknown.
        r = run({m_dir.path(), QStringLiteral("--language"), QStringLiteral("French")},
                "la maison est rouge house\n");
        QCOMPARE(r.out, QStringLiteral("1:21 house\t\n"));
        QCOMPARE(r.code, 0);
        // The settings file is removed so later tests run with the default options.
        QFile::remove(m_dir.filePath(QStringLiteral("MailClient.ini")));
    }

    // An installed tool reads the dictionaries of ../share/brightfern-mail;
    // the program folder's own dictionaries come first.
    void installedDictionaries()
    {
        QTemporaryDir root;
        // Builds an installed layout: the tool in bin and a dictionary under
        // share/brightfern-mail/dictionaries beside it.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("share/brightfern-mail/dictionaries")));
        const QString tool = root.filePath(QStringLiteral("bin/bfmail-tool"));
        QVERIFY(QFile::copy(qEnvironmentVariable("BF_TOOL"), tool));
        QFile dic(root.filePath(
            QStringLiteral("share/brightfern-mail/dictionaries/english.1-1-4.dic")));
        QVERIFY(dic.open(QIODevice::WriteOnly));
        dic.write("shipped\nwords\n");
        dic.close();
        QTemporaryDir empty;
        // The folder given has no dictionaries, so only the shipped words count: "here", at column
        // 15, is the one unknown word.
        Run r = run({empty.path()}, "shipped words here\n", tool);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("1:15 here\t\n"));
        // The folder's own English dictionary takes precedence, and it lacks "shipped", so that
        // word is reported at 1:1.
        r = run({m_dir.path()}, "shipped house\n", tool);
        QVERIFY(r.out.startsWith(QStringLiteral("1:1 shipped\t")));
    }

    void noDictionaryIsAnError()
    {
        // The tool on its own, without the dictionaries shipped beside it in
        // the build folder.
        QTemporaryDir empty;
        QTemporaryDir bin;
        // The copy has no dictionaries beside it, and the folder given is empty too.
        const QString alone = bin.filePath(QStringLiteral("bfmail-tool"));
        QVERIFY(QFile::copy(qEnvironmentVariable("BF_TOOL"), alone));
        const Run r = run({empty.path()}, "text\n", alone);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("No dictionary is loaded.\n"));
        // No arguments at all is a usage error, code 2.
        QCOMPARE(run({}, "").code, 2);
    }
};

QTEST_GUILESS_MAIN(TstSpell)
#include "tst_spell.moc"
