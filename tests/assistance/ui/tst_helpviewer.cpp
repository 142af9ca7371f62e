/*
 * Tests the help viewer and where help comes from. The help file in the source tree must hold
 * exactly one anchor for each topic id. The viewer must open at a topic's anchor and scroll to it,
 * and must say so when the file is missing. The test checks the choice between the built-in help
 * resource and a help or tips file beside the program. HelpViewer::showTopic must return one
 * shared window: shown from a modal dialog it becomes a child of that dialog, so the modality does
 * not block it. BlockWatcher filters application-wide events and records which objects were last
 * told they were blocked; the modal test reads it after showing each window.
 */
#include "assistance/HelpFile.h"
#include "assistance/ui/HelpViewer.h"

#include <QDialog>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

using namespace bf;

namespace
{

// Follows which objects a modal window blocks: every window and widget is
// told when it becomes blocked or unblocked.
class BlockWatcher : public QObject
{
public:
    // A filter on qApp sees the events of every object; the destructor removes it.
    BlockWatcher() { qApp->installEventFilter(this); }
    ~BlockWatcher() override { qApp->removeEventFilter(this); }
    // An object never seen, or last told it was unblocked, counts as not blocked.
    bool blocked(const QObject *o) const { return m_blocked.value(o, false); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            m_blocked.insert(watched, true);
        else if (event->type() == QEvent::WindowUnblocked)
            m_blocked.insert(watched, false);
        // Returning false lets every event go on to its target.
        return false;
    }

private:
    // Keys are only compared, never dereferenced, so objects already deleted do no harm.
    QHash<const QObject *, bool> m_blocked;
};

} // namespace

class TstHelpViewer : public QObject
{
    Q_OBJECT

    static QString helpFile()
    {
        return qEnvironmentVariable("BF_SOURCE_DIR") + QStringLiteral("/data/") +
               HelpFile::fileName();
    }

private slots:
    // One row per help topic id used by the program.
    void everyTopicHasAnAnchor_data()
    {
        QTest::addColumn<QString>("topic");
        for (const char *t :
             {"HID_ACCOUNTOPT", "HID_CHECKMAILOPT", "HID_APPLICATIONOPT", "HID_OPTSHORTCUT",
              "HID_SPELLCHECKER", "HID_ADRESSBOOK", "HID_SEARCHFEMAILS"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void everyTopicHasAnAnchor()
    {
        QFETCH(QString, topic);
        QFile f(helpFile());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(helpFile()));
        const QString text = QString::fromUtf8(f.readAll());
        // Exactly one anchor with this name: a missing or duplicate anchor both fail.
        QCOMPARE(text.count(QStringLiteral("name=\"%1\"").arg(topic)), 1);
    }

    void opensAtTheTopic()
    {
        HelpViewer viewer;
        // A small window makes the page longer than the view, so the scroll bar check below means
        // something.
        viewer.resize(300, 200);
        viewer.show();
        viewer.openTopic(helpFile(), QStringLiteral("HID_SEARCHFEMAILS"));
        QCOMPARE(viewer.browser()->source().fragment(), QStringLiteral("HID_SEARCHFEMAILS"));
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Find messages")));
        // The topic lies far below the start of the page: the view has scrolled down.
        QVERIFY(viewer.browser()->verticalScrollBar()->value() > 0);
        viewer.openTopic(helpFile(), QStringLiteral("HID_ACCOUNTOPT"));
        QCOMPARE(viewer.browser()->source().fragment(), QStringLiteral("HID_ACCOUNTOPT"));
    }

    // A missing file shows a message in the browser instead of raising an error.
    void missingFileIsSaid()
    {
        HelpViewer viewer;
        viewer.openTopic(QStringLiteral("/nonexistent/help.html"),
                         QStringLiteral("HID_ACCOUNTOPT"));
        QCOMPARE(viewer.browser()->toPlainText(),
                 QStringLiteral("The help file /nonexistent/help.html is missing."));
    }

    // An executable copied on its own still has its help, built in; a help
    // file beside the executable is used first.
    void builtInHelpUnlessOneIsBesideTheProgram()
    {
        QTemporaryDir bare;
        // A folder without a help file gives the resource path, which must exist.
        const QString builtIn = HelpFile::path(bare.path());
        QCOMPARE(builtIn, QStringLiteral(":/assistance/bfmail-help.html"));
        QVERIFY(QFile::exists(builtIn));
        HelpViewer viewer;
        viewer.openTopic(builtIn, QStringLiteral("HID_SEARCHFEMAILS"));
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Find messages")));
        QCOMPARE(viewer.browser()->source().fragment(), QStringLiteral("HID_SEARCHFEMAILS"));

        const QString beside = bare.filePath(HelpFile::fileName());
        QFile f(beside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><a name=\"HID_ACCOUNTOPT\">Our own help</a></body></html>");
        f.close();
        // Once a help file lies beside the program, path returns that file instead of the
        // resource.
        QCOMPARE(HelpFile::path(bare.path()), beside);
        viewer.openTopic(HelpFile::path(bare.path()), QStringLiteral("HID_ACCOUNTOPT"));
        QCOMPARE(viewer.browser()->toPlainText(), QStringLiteral("Our own help"));
    }

    void tipsBesideTheProgramAreFound()
    {
        QTemporaryDir bare;
        const QString beside = bare.filePath(HelpFile::tipsFileName());
        QFile f(beside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tips\r\n");
        f.close();
        // tipsPath also prefers a file beside the program.
        QCOMPARE(HelpFile::tipsPath(bare.path()), beside);
    }

    // The help asked for by a modal dialog opens in front of it and takes
    // input while the dialog is open; a window of its own would be blocked.
    void helpFromAModalDialogIsUsable()
    {
        // The watcher is installed before the dialog is shown, so the block events are recorded.
        BlockWatcher watcher;
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        auto *helpButton = new QPushButton(QStringLiteral("Help"), &dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Asked through a button inside the dialog, the viewer becomes a window child of that
        // dialog and transient for it, which keeps it out of the dialog's modal block.
        HelpViewer *help =
            HelpViewer::showTopic(helpFile(), QStringLiteral("HID_ACCOUNTOPT"), helpButton);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QVERIFY(help->isWindow());
        QCOMPARE(help->parentWidget(), &dialog);
        QCOMPARE(help->windowHandle()->transientParent(), dialog.windowHandle());
        QVERIFY(!watcher.blocked(help));

        // A help window of its own would be blocked by the dialog.
        HelpViewer alone;
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alone));
        // A viewer that is its own top-level window is blocked by the application-modal dialog.
        QVERIFY(watcher.blocked(&alone));

        // Closing the help leaves the dialog open; asking again shows it again.
        help->close();
        QVERIFY(!help->isVisible());
        QVERIFY(dialog.isVisible());
        // Asking again returns the same viewer and shows it again, now at another topic.
        QCOMPARE(HelpViewer::showTopic(helpFile(), QStringLiteral("HID_OPTSHORTCUT"), &dialog), help);
        QVERIFY(help->isVisible());
    }

    void sharedWindow()
    {
        // Two calls without a parent return the same window, now at the second topic.
        HelpViewer *one = HelpViewer::showTopic(helpFile(), QStringLiteral("HID_OPTSHORTCUT"));
        HelpViewer *two = HelpViewer::showTopic(helpFile(), QStringLiteral("HID_SPELLCHECKER"));
        QCOMPARE(one, two);
        QVERIFY(two->isVisible());
        QCOMPARE(two->browser()->source().fragment(), QStringLiteral("HID_SPELLCHECKER"));
        // The shared viewer is deleted at the end of the test.
        delete two;
    }
};

QTEST_MAIN(TstHelpViewer)
#include "tst_helpviewer.moc"
