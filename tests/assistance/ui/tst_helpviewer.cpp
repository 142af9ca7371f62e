#include "assistance/HelpFile.h"
#include "assistance/ui/HelpViewer.h"

#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

using namespace bf;

class TstHelpViewer : public QObject
{
    Q_OBJECT

    static QString helpFile()
    {
        return qEnvironmentVariable("BF_SOURCE_DIR") + QStringLiteral("/data/") +
               HelpFile::fileName();
    }

private slots:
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
        QCOMPARE(text.count(QStringLiteral("name=\"%1\"").arg(topic)), 1);
    }

    void opensAtTheTopic()
    {
        HelpViewer viewer;
        viewer.resize(300, 200);
        viewer.show();
        viewer.openTopic(helpFile(), QStringLiteral("HID_SEARCHFEMAILS"));
        QCOMPARE(viewer.browser()->source().fragment(), QStringLiteral("HID_SEARCHFEMAILS"));
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Find messages")));
        // The last topic sits at the end of the page: the view has scrolled down.
        QVERIFY(viewer.browser()->verticalScrollBar()->value() > 0);
        viewer.openTopic(helpFile(), QStringLiteral("HID_ACCOUNTOPT"));
        QCOMPARE(viewer.browser()->source().fragment(), QStringLiteral("HID_ACCOUNTOPT"));
    }

    void missingFileIsSaid()
    {
        HelpViewer viewer;
        viewer.openTopic(QStringLiteral("/nonexistent/help.html"),
                         QStringLiteral("HID_ACCOUNTOPT"));
        QCOMPARE(viewer.browser()->toPlainText(),
                 QStringLiteral("The help file /nonexistent/help.html is missing."));
    }

    void sharedWindow()
    {
        HelpViewer *one = HelpViewer::showTopic(helpFile(), QStringLiteral("HID_OPTSHORTCUT"));
        HelpViewer *two = HelpViewer::showTopic(helpFile(), QStringLiteral("HID_SPELLCHECKER"));
        QCOMPARE(one, two);
        QVERIFY(two->isVisible());
        QCOMPARE(two->browser()->source().fragment(), QStringLiteral("HID_SPELLCHECKER"));
        delete two;
    }
};

QTEST_MAIN(TstHelpViewer)
#include "tst_helpviewer.moc"
