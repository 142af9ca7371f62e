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
    Run run(const QStringList &args, const QByteArray &input)
    {
        QProcess p;
        p.start(qEnvironmentVariable("BF_TOOL"), QStringList{QStringLiteral("spell")} + args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {-1, QString(), QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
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
        r = run({m_dir.path(), QStringLiteral("--language"), QStringLiteral("French")},
                "la maison est rouge house\n");
        QCOMPARE(r.out, QStringLiteral("1:21 house\t\n"));
        QCOMPARE(r.code, 0);
        QFile::remove(m_dir.filePath(QStringLiteral("MailClient.ini")));
    }

    void noDictionaryIsAnError()
    {
        QTemporaryDir empty;
        const Run r = run({empty.path()}, "text\n");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("No dictionary is loaded.\n"));
        QCOMPARE(run({}, "").code, 2);
    }
};

QTEST_GUILESS_MAIN(TstSpell)
#include "tst_spell.moc"
