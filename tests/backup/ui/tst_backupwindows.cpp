// "Create backup.." and "Restore backup.." in the main window.
#include "ScriptedDialogs.h"
#include "backup/StoreBackup.h"
#include "backup/ui/BackupController.h"
#include "backup/ui/TBackupDirSelectFrm.h"
#include "backup/ui/TRestoreBckFrm.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "store/TDataForm.h"
#include "support/ui/MainFormClicks.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <memory>

using namespace bf;
using namespace Qt::StringLiterals;

class TstBackupWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_out;
    // Scripted answers for every message box; cleanup checks that each scripted box was shown.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // The running program on m_dir, with its main window and store.
    std::unique_ptr<ProgramSession> m_session;
    // Fixed date for the controller's clock, so the archive name is bfMail_5-3-2004_Backup.bak in
    // every test.
    const QDate m_today{2004, 3, 5};

    TMainForm &main() { return m_session->mainForm(); }
    BackupController &controller() { return *BackupController::of(main()); }
    // The active mailbox window; after a restore it must show the restored store's messages.
    TInBoxFrm *window() { return main().activeMailboxWindow(); }
    QString archive() const
    {
        return QDir(m_out->path()).filePath(QStringLiteral("bfMail_5-3-2004_Backup.bak"));
    }
    void addMessages(int n)
    {
        for (int i = 0; i < n; ++i) {
            Statement st(m_session->data().database(),
                         QStringLiteral("INSERT INTO InMBX (Hdrs, Msg) VALUES (?1, 'body')"));
            st.bind(1, QStringLiteral("Subject: n%1\r\nFrom: a@example.org\r\n").arg(i));
            st.exec();
        }
        // Rows go straight into the database, so the index is updated for the open window to count
        // them.
        main().UpdateMailboxIndex();
    }
    void backUpTo(const QString &folder)
    {
        // The hook stands in for the dialog's exec: the folder dialog is filled in and accepted,
        // any other dialog is rejected.
        controller().setExecHook([folder](QDialog &d) {
            auto *frm = qobject_cast<TBackupDirSelectFrm *>(&d);
            if (!frm)
                return int(QDialog::Rejected);
            frm->setSelectedFolder(folder);
            return int(QDialog::Accepted);
        });
        // Triggering the action runs the whole command: dialog, backup and the boxes scripted
        // beforehand.
        main().action(MainAction::CreateBackup)->trigger();
    }
    // Runs the restore dialog: OK with each file in turn, then Cancel when
    // the dialog is still open.
    void restoreWith(const QStringList &files)
    {
        controller().setExecHook([files](QDialog &d) {
            auto *frm = qobject_cast<TRestoreBckFrm *>(&d);
            if (!frm)
                return int(QDialog::Rejected);
            for (const QString &f : files) {
                frm->setSelectedFile(f);
                // Clicking OK checks the chosen file inside the dialog; a refused file leaves the
                // result not Accepted, so the next file is tried.
                frm->okButton()->click();
                if (frm->result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
            }
            // No file was accepted: Cancel closes the dialog and its result goes back to the
            // controller.
            frm->cancelButton()->click();
            return frm->result();
        });
        main().action(MainAction::RestoreBackup)->trigger();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_out = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // start returns null when the program cannot start on the folder, which the next check
        // catches.
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(m_session);
        main().show();
        controller().setClock([this] { return m_today; });
    }
    void cleanup()
    {
        // The session ends before allUsed is checked, so boxes shown while it shuts down are
        // matched against the script too.
        m_session.reset();
        QVERIFY(m_dialogs->allUsed());
        m_dialogs.reset();
        m_out.reset();
        m_dir.reset();
    }

    void dialogsAsTheUserSeesThem()
    {
        TBackupDirSelectFrm select(&main());
        QCOMPARE(select.windowTitle(), QStringLiteral("Select backup directory"));
        QCOMPARE(select.okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(select.cancelButton()->text(), QStringLiteral("Cancel"));
        select.setSelectedFolder(m_out->path());
        QCOMPARE(select.selectedFolder(), m_out->path());

        TRestoreBckFrm restore(&main());
        QCOMPARE(restore.windowTitle(), QStringLiteral("Restore backup from file"));
        QVERIFY(restore.driveList()->count() > 0);
        // Nothing is selected when the dialog opens.
        QCOMPARE(restore.selectedFile(), QString());
        restore.setCurrentFolder(m_out->path());
        QCOMPARE(restore.currentFolder(), m_out->path());
    }

    void cancelledFolderChoiceDoesNothing()
    {
        // Rejecting the folder dialog must write no archive and show no box, since none is
        // scripted.
        controller().setExecHook([](QDialog &) { return int(QDialog::Rejected); });
        main().action(MainAction::CreateBackup)->trigger();
        QVERIFY(QDir(m_out->path()).isEmpty());
    }

    void backupAndRestoreRelistTheOpenWindow()
    {
        addMessages(3);
        QCOMPARE(window()->messageCount(), 3);
        // Boxes are scripted before the action that shows them, and must appear in this order.
        m_dialogs->expectInformation(StoreBackup::backupDoneText(archive()));
        backUpTo(m_out->path());
        QVERIFY(QFile::exists(archive()));

        addMessages(2);
        QCOMPARE(window()->messageCount(), 5);
        m_dialogs->expectQuestion(
            QStringLiteral("Are you sure you want to restore from a backup and loose "
                           "the existing data?"),
            true);
        // OLD.BAK fails the dialog's name test with this box and the dialog stays open; archive()
        // is tried next and accepted.
        m_dialogs->expectInformation(
            QStringLiteral("The file that you have selected is not a valid bakup "
                           "file, please contact the author of this program and "
                           "report the error."));
        m_dialogs->expectInformation(QStringLiteral("Restore done."));
        restoreWith({m_out->path() + QStringLiteral("/OLD.BAK"), archive()});
        // Back to the backup's 3 messages in the open window, which stays on the In box.
        QCOMPARE(window()->messageCount(), 3);
        QCOMPARE(window()->currentMailbox(), QStringLiteral("In"));
    }

    // The mailbox list follows the restored store's custom mailboxes.
    void restoreRebuildsTheCustomMailboxEntries()
    {
        auto listed = [this] { return mailboxNames(main()); };
        Database &db = m_session->data().database();
        // A custom mailbox here is a table named WorkMBX plus a row naming Work in CustMailbox.
        db.execute(QStringLiteral("CREATE TABLE WorkMBX") + TDataForm::mailboxColumns());
        Statement(db, QStringLiteral("INSERT INTO CustMailbox (MailBoxName) VALUES ('Work')"))
            .exec();
        m_dialogs->expectInformation(StoreBackup::backupDoneText(archive()));
        backUpTo(m_out->path());
        // Deleting only the CustMailbox row takes Work off the list, though the WorkMBX table
        // stays.
        Statement(db, QStringLiteral("DELETE FROM CustMailbox")).exec();
        QVERIFY(!listed().contains(QStringLiteral("Work")));

        m_dialogs->expectQuestion(StoreBackup::restoreQuestion(), true);
        m_dialogs->expectInformation(QStringLiteral("Restore done."));
        restoreWith({archive()});
        // The fixed mailboxes first, then the restored Work, then the entry for creating a new
        // one.
        QCOMPARE(listed(), QStringList({u"In"_s, u"Draft"_s, u"Trash"_s, u"Sent"_s, u"Queued"_s,
                                        u"Work"_s, u"Create new.."_s}));
    }

    // A file that passes the name test but is not there: Restore() says
    // nothing itself, the command does.
    void missingArchiveIsAnError()
    {
        m_dialogs->expectQuestion(StoreBackup::restoreQuestion(), true);
        // The missing file passes the dialog, so the command itself reports the failure, as a
        // warning box titled Information.
        m_dialogs->expectMessage(StoreBackup::restoreFailedText(), QStringLiteral("Information"),
                                 Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        restoreWith({m_out->path() + QStringLiteral("/gone.bak")});
    }

    void noToRestoreQuestionStops()
    {
        m_dialogs->expectQuestion(StoreBackup::restoreQuestion(), false);
        // Answering No must end the command before the restore dialog; the hook fails the test if
        // it is reached.
        controller().setExecHook([](QDialog &) {
            QTest::qFail("the dialog was shown", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        });
        main().action(MainAction::RestoreBackup)->trigger();
    }

    void damagedArchiveKeepsTheStoreAndTheDialog()
    {
        addMessages(2);
        m_dialogs->expectInformation(StoreBackup::backupDoneText(archive()));
        backUpTo(m_out->path());
        QFile f(archive());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Halving the archive makes reading fail partway through.
        f.resize(f.size() / 2);
        f.close();

        m_dialogs->expectQuestion(StoreBackup::restoreQuestion(), true);
        // The reading error comes as an error box and the dialog is not accepted, so restoreWith
        // cancels it; the store keeps its 2 messages and takes a third.
        m_dialogs->expectMessage(QStringLiteral("Cannot read archive"),
                                 QStringLiteral("Brightfern mail"), Dialogs::Icon::Error,
                                 Dialogs::Ok, Dialogs::Ok);
        restoreWith({archive()});
        QCOMPARE(window()->messageCount(), 2);
        addMessages(1);
        QCOMPARE(window()->messageCount(), 3);
    }

    // The component's error box, then the command's own message.
    void failedBackupIsReportedTwice()
    {
        // /proc serves as a folder where the archive cannot be created; without it the test is
        // skipped.
        if (!QFileInfo(QStringLiteral("/proc")).isDir())
            QSKIP("needs a folder where no file can be created");
        // Two error boxes in order: the archive component's own, then the command's.
        m_dialogs->expectError(QStringLiteral("Cannot write to archive"));
        m_dialogs->expectError(StoreBackup::backupFailedText());
        backUpTo(QStringLiteral("/proc"));
        QVERIFY(StoreBackup::backupFailedText().endsWith(
            QStringLiteral(" at support@brightfern.example.org.")));
    }

    void damagedBlockIsReportedTwiceAndTheDialogStays()
    {
        addMessages(2);
        m_dialogs->expectInformation(StoreBackup::backupDoneText(archive()));
        backUpTo(m_out->path());
        // Spoil the check sum of the first block.
        QFile f(archive());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Name length at offset 12; with a 40-byte name the first block's length field is at 64
        // and its data runs from 68 to 68 + n - 1.
        const qint32 nameLen = qFromLittleEndian<qint32>(bytes.constData() + 12);
        const qsizetype blockAt = 12 + 4 + nameLen + 4 + 4;
        const qint32 n = qFromLittleEndian<qint32>(bytes.constData() + blockAt);
        QVERIFY(n > 0);
        // Only the block's last data byte changes; its length stays valid, so reading gets as far
        // as the check.
        bytes[blockAt + 4 + n - 1] = char(bytes[blockAt + 4 + n - 1] ^ 0x55);
        f.seek(0);
        f.write(bytes);
        f.close();

        // A third message after the backup; still 3 after the refused restore shows the store was
        // kept.
        addMessages(1);
        m_dialogs->expectQuestion(StoreBackup::restoreQuestion(), true);
        // The component reports the compression error first, then the command shows its own
        // warning box.
        m_dialogs->expectError(QStringLiteral("Compression error"));
        m_dialogs->expectMessage(
            QStringLiteral("An error was found, contact the author of report the error!"),
            QStringLiteral("Information"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        restoreWith({archive()});
        QCOMPARE(window()->messageCount(), 3);
    }

    // A folder that is not there: the archive goes to the home folder.
    void missingFolderFallsBackToHome()
    {
        const QString home = m_out->path() + QStringLiteral("/home");
        QDir().mkpath(home);
        // HOME is redirected so QDir::homePath(), the fallback folder, points into the output
        // folder.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        const QString expected = home + QStringLiteral("/bfMail_5-3-2004_Backup.bak");
        m_dialogs->expectInformation(StoreBackup::backupDoneText(expected));
        backUpTo(m_out->path() + QStringLiteral("/missing"));
        // HOME is put back before the check, so a failing QVERIFY cannot leave it changed.
        qputenv("HOME", oldHome);
        QVERIFY(QFile::exists(expected));
    }
};

QTEST_MAIN(TstBackupWindows)
#include "tst_backupwindows.moc"
