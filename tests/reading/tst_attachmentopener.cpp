/*
 * Tests AttachmentOpener, which takes an attachment entry either as a bare name inside the
 * attachments folder given at construction or as a full path. When the file exists, open() hands
 * its absolute path to the launcher function. When the file is missing, open() returns false,
 * launches nothing and shows an information message through ScriptedDialogs.
 */
#include "ScriptedDialogs.h"

#include "reading/AttachmentOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstAttachmentOpener : public QObject
{
    Q_OBJECT

    static void touch(const QString &path)
    {
        // Creates an empty file. A failed open ends only this helper, not the test.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void opensExistingFiles_data()
    {
        QTest::addColumn<bool>("fullPath");
        QTest::newRow("bare name in the attachments folder") << false;
        QTest::newRow("full path") << true;
    }
    void opensExistingFiles()
    {
        QFETCH(bool, fullPath);
        QTemporaryDir dir;
        const QString attachments =
            QDir(dir.path()).filePath(QStringLiteral("attachments")) + QLatin1Char('/');
        QDir().mkpath(attachments);
        // The name contains a space, so the launched path must keep it unchanged.
        const QString inFolder = attachments + QStringLiteral("a b.pdf");
        const QString elsewhere = QDir(dir.path()).filePath(QStringLiteral("own.txt"));
        touch(inFolder);
        touch(elsewhere);

        ScriptedDialogs dialogs;
        QStringList launched;
        AttachmentOpener opener(attachments, dialogs,
                                [&](const QString &p) { launched.append(p); });
        QVERIFY(opener.open(fullPath ? elsewhere : QStringLiteral("a b.pdf")));
        // Exactly one launch is expected, with the absolute path of the file that was resolved.
        QCOMPARE(launched,
                 QStringList{QFileInfo(fullPath ? elsewhere : inFolder).absoluteFilePath()});
    }

    void missingFile_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("bare name") << QStringLiteral("gone.pdf");
        QTest::newRow("full path") << QStringLiteral("/no/such/dir/x.pdf");
        // An empty entry resolves to the folder itself, which exists but is not a file, so it
        // counts as missing.
        QTest::newRow("the folder itself") << QString();
    }
    void missingFile()
    {
        QFETCH(QString, entry);
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        dialogs.expectInformation(QStringLiteral("The spesified file does not exist!"));
        bool launched = false;
        AttachmentOpener opener(dir.path() + QLatin1Char('/'), dialogs,
                                [&](const QString &) { launched = true; });
        // open() returns false on a missing file, and the launcher is never called.
        QVERIFY(!opener.open(entry));
        QVERIFY(!launched);
    }
};

QTEST_GUILESS_MAIN(TstAttachmentOpener)
#include "tst_attachmentopener.moc"
