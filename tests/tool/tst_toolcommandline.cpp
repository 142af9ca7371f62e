#include <QProcess>
#include <QTest>

// Every bfmail-tool command reads its command line the same way: --help
// explains it, an option it does not know or an argument too many is a
// usage error (exit code 2) that names the problem and shows the usage.
class TstToolCommandLine : public QObject
{
    Q_OBJECT

    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    static Run tool(const QStringList &args)
    {
        QProcess process;
        process.start(qEnvironmentVariable("BF_TOOL"), args);
        process.closeWriteChannel();
        Run r;
        if (!process.waitForFinished(30000))
            return r;
        r.code = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

private slots:
    void everyCommand_data()
    {
        QTest::addColumn<QString>("command");
        // Every command that reads its line through tool::CommandLine; a new
        // command joins this list.
        for (const char *name :
             {"fetch", "html2text", "import", "list", "save", "seed", "send", "show"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // All of them are listed by "help".
        const Run help = tool({QStringLiteral("help")});
        QCOMPARE(help.code, 0);
        for (const char *name :
             {"fetch", "html2text", "import", "list", "save", "seed", "send", "show"})
            QVERIFY(help.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(name) +
                                      QLatin1Char(' ')));
    }
    void everyCommand()
    {
        QFETCH(QString, command);
        const Run help = tool({command, QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY2(
            help.out.startsWith(QStringLiteral("usage: bfmail-tool ") + command + QLatin1Char(' ')),
            qPrintable(help.out));
        QVERIFY(help.out.contains(QStringLiteral("-h, --help")));
        QCOMPARE(help.err, QString());
        QCOMPARE(tool({QStringLiteral("help"), command}).out, help.out);

        const Run bogus = tool({command, QStringLiteral("--bogus"), QStringLiteral("a"),
                                QStringLiteral("b"), QStringLiteral("c")});
        QCOMPARE(bogus.code, 2);
        QVERIFY2(bogus.err.startsWith(QStringLiteral("usage: bfmail-tool ") + command +
                                      QLatin1Char(' ')),
                 qPrintable(bogus.err));
        QVERIFY2(bogus.err.contains(QStringLiteral("\nbfmail-tool ") + command +
                                    QStringLiteral(": Unknown option 'bogus'.\n")),
                 qPrintable(bogus.err));
        QCOMPARE(bogus.out, QString());

        // Commands that take any number of arguments (FILE...) have no limit.
        const QString positional =
            help.out.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(" -"), 0, 0);
        if (positional.contains(QStringLiteral("...")))
            return;
        const QStringList many(9, QStringLiteral("x"));
        const Run tooMany = tool(QStringList{command} + many);
        QCOMPARE(tooMany.code, 2);
        QVERIFY2(tooMany.err.contains(QStringLiteral("too many arguments.")),
                 qPrintable(tooMany.err));
    }

    void unknownCommand()
    {
        const Run r = tool({QStringLiteral("nosuch")});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(QStringLiteral("unknown command \"nosuch\"")));
    }
};

QTEST_GUILESS_MAIN(TstToolCommandLine)
#include "tst_toolcommandline.moc"
