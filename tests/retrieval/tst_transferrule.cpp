/*
 * Checks how TransferRule turns the Settings entries for checked and unchecked messages into a
 * transfer flag, a target mailbox and a delete flag, and how behaviourText words each of the four
 * pairings of those flags. It also checks how readSkipList reads the SkipAttachments section. Each
 * test writes a fresh ini file in a new temporary directory, so every read starts from an empty
 * store and any default comes from TransferRule itself.
 */
#include "retrieval/TransferRule.h"
#include "settings/Settings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstTransferRule : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        QTemporaryDir dir;
        // No keys are written yet, so both rules come out as TransferRule's defaults.
        Settings settings(dir.filePath(QStringLiteral("MailClient.ini")));
        const TransferRule checked = TransferRule::checkedItems(settings);
        QVERIFY(checked.transfer);
        QCOMPARE(checked.mailbox, QStringLiteral("In"));
        QVERIFY(checked.deleteFromServer);
        QCOMPARE(checked.behaviourText(),
                 QStringLiteral("Trasfer to In mailbox and delete from server."));
        // The unchecked default keeps Trash as its mailbox even though nothing is transferred, and
        // its text does not name the mailbox.
        const TransferRule unchecked = TransferRule::uncheckedItems(settings);
        QVERIFY(!unchecked.transfer);
        QCOMPARE(unchecked.mailbox, QStringLiteral("Trash"));
        QCOMPARE(unchecked.behaviourText(),
                 QStringLiteral("Do not download and delete from server."));
    }

    // Four rows cover every pairing of transfer and delete; the mailbox name Work appears only in
    // the two texts that transfer.
    void texts_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("del");
        QTest::addColumn<QString>("text");
        QTest::newRow("transfer, delete")
            << true << true << QStringLiteral("Trasfer to Work mailbox and delete from server.");
        QTest::newRow("transfer, keep")
            << true << false << QStringLiteral("Trasfer to Work mailbox and keep copy on server.");
        QTest::newRow("skip, delete")
            << false << true << QStringLiteral("Do not download and delete from server.");
        QTest::newRow("skip, keep")
            << false << false << QStringLiteral("Do not download but keep copy on server.");
    }
    void texts()
    {
        QFETCH(bool, transfer);
        QFETCH(bool, del);
        QFETCH(QString, text);
        // The rule is built by aggregate initialisation in the order transfer, mailbox,
        // deleteFromServer, so the fields must keep that order in TransferRule.
        QCOMPARE((TransferRule{transfer, QStringLiteral("Work"), del}.behaviourText()), text);
    }

    void readFromSettings()
    {
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("MailClient.ini")));
        // The UCITransferToMailBox section feeds uncheckedItems and CITransferToMailBox feeds
        // checkedItems; keys not written here keep their defaults.
        settings.writeBool(QStringLiteral("UCITransferToMailBox"),
                           QStringLiteral("UCTransToMbxChk"), true);
        settings.writeBool(QStringLiteral("UCITransferToMailBox"),
                           QStringLiteral("DeleteFromServer"), false);
        settings.writeBool(QStringLiteral("CITransferToMailBox"),
                           QStringLiteral("DeleteFromServer"), false);
        settings.writeString(QStringLiteral("CITransferToMailBox"), QStringLiteral("MailBoxName"),
                             QStringLiteral("Work"));
        // Turning transfer on for unchecked rows leaves the mailbox at Trash, because no
        // MailBoxName is written in that section.
        const TransferRule unchecked = TransferRule::uncheckedItems(settings);
        QVERIFY(unchecked.transfer);
        QCOMPARE(unchecked.mailbox, QStringLiteral("Trash")); // no target set: Trash
        QVERIFY(!unchecked.deleteFromServer);
        // The checked rule reads Work from MailBoxName and keeps its default transfer flag, while
        // the cleared delete flag switches to the keep-copy wording.
        QCOMPARE(TransferRule::checkedItems(settings).behaviourText(),
                 QStringLiteral("Trasfer to Work mailbox and keep copy on server."));
    }

    void skipList()
    {
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("MailClient.ini")));
        const QString s = QStringLiteral("SkipAttachments");
        // Keys are numbered from 0, and all four are written before any count is set.
        settings.writeString(s, QStringLiteral("0"), QStringLiteral("pif"));
        settings.writeString(s, QStringLiteral("1"), QStringLiteral("  "));
        settings.writeString(s, QStringLiteral("2"), QStringLiteral(" BAT"));
        settings.writeString(s, QStringLiteral("3"), QStringLiteral("exe"));
        QVERIFY(readSkipList(settings).isEmpty()); // FileTypeCount 0: the rule is off
        settings.writeInteger(s, QStringLiteral("FileTypeCount"), 3);
        // With count 3, keys 0 to 2 are read: the blank key 1 is dropped, " BAT" keeps its leading
        // space, and exe at key 3 is not reached.
        QCOMPARE(readSkipList(settings),
                 QStringList({QStringLiteral("pif"), QStringLiteral(" BAT")}));
        // A count far beyond the keys reads the keys there are.
        settings.writeInteger(s, QStringLiteral("FileTypeCount"), 2000000000);
        // Key 3 now comes in, while key 1 is still skipped, so the list has three entries.
        QCOMPARE(readSkipList(settings),
                 QStringList({QStringLiteral("pif"), QStringLiteral(" BAT"), QStringLiteral("exe")}));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, as these tests create no widgets.
QTEST_GUILESS_MAIN(TstTransferRule)
#include "tst_transferrule.moc"
