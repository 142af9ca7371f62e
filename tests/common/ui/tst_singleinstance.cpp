// One running program per program folder: a second bfmail hands its mailto
// link to the running one and ends; a lock left by a crashed program is
// taken over.
#include "common/ui/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstSingleInstance : public QObject
{
    Q_OBJECT

    QString lockPath(const QTemporaryDir &dir) const
    {
        // Lock file inside the program folder, the one SingleInstance takes for that folder.
        return dir.filePath(QStringLiteral(".bfmail.lock"));
    }

private slots:
    void secondProgramHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A link of over 100000 characters, so the hand-over must carry long messages whole.
        const QString link = QStringLiteral("mailto:a@x.org?subject=Hi%20there&body=") +
                             QString(100000, QLatin1Char('b'));
        QTest::newRow("mailto link") << QStringList{link} << link;
        // No arguments: the second program sends an empty message.
        QTest::newRow("nothing: raise") << QStringList() << QString();
    }
    void secondProgramHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // BF_APP names the program binary that is started as the second instance.
        if (qEnvironmentVariableIsEmpty("BF_APP"))
            QSKIP("BF_APP is not set");
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QString error;
        // First means this process holds the folder and listens for later programs.
        QCOMPARE(first.start(QString(), error), SingleInstance::Start::First);
        QSignalSpy received(&first, &SingleInstance::received);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // offscreen lets the second program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(qEnvironmentVariable("BF_APP"),
                     QStringList{QStringLiteral("--dir"), dir.path()} + arguments);
        // The signal may have arrived before waiting; if nothing comes within 60 seconds, the
        // second program's error output is shown.
        QVERIFY2(received.size() == 1 || received.wait(60000),
                 second.readAllStandardError().constData());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), message);
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The second program never opened the store.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("bfMail.mdb"))));
    }

    void staleLockIsTakenOver()
    {
        QTemporaryDir dir;
        // The lock of a program that is gone: its process has ended.
        QProcess gone;
        // A process that ends at once leaves a pid that no longer runs.
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile lock(lockPath(dir));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Lock contents as written here: pid, program name and host name, one per line.
        lock.write(QByteArray::number(pid) + "\nbfmail\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
        lock.close();

        SingleInstance instance(dir.path());
        QString error;
        QCOMPARE(instance.start(QStringLiteral("mailto:x@y.org"), error),
                 SingleInstance::Start::First);
        QVERIFY(error.isEmpty());
    }

    void heldLockWithoutAnswerFails()
    {
        QTemporaryDir dir;
        QLockFile held(lockPath(dir));
        QVERIFY(held.tryLock(0)); // a running program that does not listen
        SingleInstance instance(dir.path());
        QString error;
        // A held lock with nobody answering gives Failed, and the error names the folder with
        // native separators.
        QCOMPARE(instance.start(QString(), error), SingleInstance::Start::Failed);
        QCOMPARE(error, QStringLiteral("Brightfern mail is already running on the folder \"%1\" "
                                       "but does not answer.")
                            .arg(QDir::toNativeSeparators(dir.path())));
    }

    void serverNameIsPerFolder()
    {
        QTemporaryDir a, b;
        // A trailing slash gives the same name, while a different folder gives a different one.
        QCOMPARE(SingleInstance::serverName(a.path()),
                 SingleInstance::serverName(a.path() + QStringLiteral("/")));
        QVERIFY(SingleInstance::serverName(a.path()) != SingleInstance::serverName(b.path()));
    }
};

QTEST_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
