// Choosing the program folder: portable beside the executable, or the
// user's data folder for an installed program, or the one given.
#include "settings/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Drives ProgramFolder::choose through a hand-built Environment, so the choice is tested without
// touching real folders. It then checks isWritableFolder on real temporary folders and dataFolders
// on a fixed path.
class TstProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void chooses_data()
    {
        QTest::addColumn<QString>("explicitFolder");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected");
        // With no explicit folder, a writable executable folder is used as it is. Otherwise
        // brightfern-mail is appended to the data home, which is an absolute XDG_DATA_HOME if one
        // is set and otherwise home plus .local/share.
        QTest::newRow("portable") << QString() << true << QString() << "/opt/bf";
        QTest::newRow("installed")
            << QString() << false << QString() << "/home/u/.local/share/brightfern-mail";
        QTest::newRow("installed, XDG_DATA_HOME") << QString() << false << "/data/u"
                                                  << "/data/u/brightfern-mail";
        QTest::newRow("relative XDG_DATA_HOME ignored") << QString() << false << "rel/dir"
                                                        << "/home/u/.local/share/brightfern-mail";
        QTest::newRow("explicit wins over writable")
            << "/mail/here" << true << QString() << "/mail/here";
        // An explicit folder wins whatever the other inputs say, and its trailing slash is
        // dropped: /mail/here/ comes back as /mail/here.
        QTest::newRow("explicit wins over installed") << "/mail/here/" << false << "/data/u"
                                                      << "/mail/here";
    }

    void chooses()
    {
        QFETCH(QString, explicitFolder);
        QFETCH(bool, writable);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        QStringList asked;
        ProgramFolder::Environment env;
        env.executableFolder = QStringLiteral("/opt/bf");
        env.xdgDataHome = xdgDataHome;
        env.home = QStringLiteral("/home/u");
        // Records each folder passed to the check. The comparison below requires exactly one
        // check, of the executable folder, when no folder is given, and no check at all for an
        // explicit folder.
        env.isWritable = [&](const QString &folder) {
            asked += folder;
            return writable;
        };
        QCOMPARE(ProgramFolder::choose(explicitFolder, env), expected);
        QCOMPARE(asked,
                 explicitFolder.isEmpty() ? QStringList{QStringLiteral("/opt/bf")} : QStringList());
    }

    void relativeExplicitFolderIsMadeAbsolute()
    {
        // A relative explicit folder is resolved against the current directory and cleaned, so
        // sub/dir becomes the current path plus /sub/dir even with an empty Environment.
        const QString chosen = ProgramFolder::choose(QStringLiteral("sub/dir"), {});
        QCOMPARE(chosen, QDir::cleanPath(QDir::currentPath() + QStringLiteral("/sub/dir")));
    }

    void writableCheckOnRealFolders()
    {
        QTemporaryDir dir;
        QVERIFY(ProgramFolder::isWritableFolder(dir.path()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList()); // the probe is gone again
        QVERIFY(!ProgramFolder::isWritableFolder(dir.filePath(QStringLiteral("missing"))));
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        // The folder is now read and execute only. If a file can still be created inside it, the
        // process ignores folder permissions, the negative check would prove nothing, and the test
        // is skipped.
        if (QFile(locked + QStringLiteral("/x")).open(QIODevice::WriteOnly))
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!ProgramFolder::isWritableFolder(locked));
        // Write permission is restored so the temporary folder can delete the locked folder when
        // it is cleaned up.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void dataFoldersBesideAndInstalled()
    {
        // The executable folder comes first, then share/brightfern-mail beside its parent:
        // /usr/bin gives /usr/share/brightfern-mail.
        QCOMPARE(ProgramFolder::dataFolders(QStringLiteral("/usr/bin")),
                 (QStringList{QStringLiteral("/usr/bin"),
                              QStringLiteral("/usr/share/brightfern-mail")}));
    }
};

QTEST_GUILESS_MAIN(TstProgramFolder)
#include "tst_programfolder.moc"
