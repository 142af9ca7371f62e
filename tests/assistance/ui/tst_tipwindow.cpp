// The tip of the day, the about box and the Help menu.
#include "ScriptedDialogs.h"
#include "assistance/ProductAddresses.h"
#include "assistance/ui/AssistanceCommands.h"
#include "assistance/ui/TAbout.h"
#include "assistance/ui/TTipWindowFrm.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/TDataForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

class TstTipWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Expected message boxes are registered here before the code that shows them.
    std::unique_ptr<ScriptedDialogs> m_dialogs;

    // The settings file lives in the temporary folder; the tests check whether it exists at all.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("MailClient.ini")); }
    // Writes a valid tips file: two header lines, the count n, then for each i the marker "#i%"
    // and the text "Tip i".
    QString tips(int n)
    {
        QByteArray text = "Tips\r\nfor tests\r\n" + QByteArray::number(n) + "\r\n";
        for (int i = 1; i <= n; ++i)
            text += "#" + QByteArray::number(i) + "%\r\nTip " + QByteArray::number(i) + "\r\n";
        const QString path = m_dir->filePath(QStringLiteral("tips.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write tips");
        f.write(text);
        return path;
    }
    // The first entry is the tip shown on opening; each later one follows a click on Next.
    static QStringList shown(TTipWindowFrm &w, int times)
    {
        QStringList list{w.tipText()};
        for (int i = 1; i < times; ++i) {
            w.nextButton()->click();
            list << w.tipText();
        }
        return list;
    }

private slots:
    // A new folder and dialog script for each test, so no settings or tips carry over.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }

    void oneTip()
    {
        Settings s(settingsPath());
        // The last argument picks the random start from the count; with one tip every Next wraps
        // back to tip 1.
        TTipWindowFrm w(s, *m_dialogs, tips(1), nullptr, [](int n) { return n; });
        QCOMPARE(shown(w, 3), QStringList({QStringLiteral("Tip 1"), QStringLiteral("Tip 1"),
                                           QStringLiteral("Tip 1")}));
    }

    // The first tip shown is the one after the random pick.
    void threeTipsPickedThree()
    {
        Settings s(settingsPath());
        int asked = 0;
        // The picker is given the count, 3, and returns 3; the window shows the tip after it,
        // which wraps to 1, then 2, 3 and 1.
        TTipWindowFrm w(s, *m_dialogs, tips(3), nullptr, [&asked](int n) {
            asked = n;
            return 3;
        });
        QCOMPARE(asked, 3);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tip of the day"));
        QVERIFY(w.isVisible());
        QVERIFY(!w.isModal());
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!w.tipPane()->isEnabled());
        QVERIFY(w.tipPane()->isReadOnly());
        QCOMPARE(shown(w, 4), QStringList({QStringLiteral("Tip 1"), QStringLiteral("Tip 2"),
                                           QStringLiteral("Tip 3"), QStringLiteral("Tip 1")}));
    }

    void randomPickIsInRange()
    {
        Settings s(settingsPath());
        const QString path = tips(3);
        for (int i = 0; i < 20; ++i) {
            // With the built-in random pick, 20 windows must each start within 1 to 3 and show the
            // matching text.
            TTipWindowFrm w(s, *m_dialogs, path);
            QVERIFY(w.currentTip() >= 1 && w.currentTip() <= 3);
            QCOMPARE(w.tipText(), QStringLiteral("Tip %1").arg(w.currentTip()));
        }
    }

    // "Close" stores the tick box; the title bar stores nothing.
    void closeVersusTitleBar()
    {
        Settings s(settingsPath());
        const QString path = tips(2);
        {
            // The tick box starts checked because nothing is stored yet and the default is true.
            TTipWindowFrm w(s, *m_dialogs, path);
            QVERIFY(w.showOnStartup()->isChecked());
            w.showOnStartup()->setChecked(false);
            w.close(); // the title bar
            QVERIFY(!w.isVisible());
        }
        // Closing by the title bar stores nothing; the settings file is not even created.
        QVERIFY(s.readBool(QStringLiteral("Tips"), QStringLiteral("doShow"), true));
        QVERIFY(!QFile::exists(settingsPath()));
        {
            TTipWindowFrm w(s, *m_dialogs, path);
            w.showOnStartup()->setChecked(false);
            // Close stores the tick box, so the next window opens with it unticked.
            w.closeButton()->click();
            QVERIFY(!w.isVisible());
        }
        QCOMPARE(s.readBool(QStringLiteral("Tips"), QStringLiteral("doShow"), true), false);
        TTipWindowFrm w(s, *m_dialogs, path);
        QVERIFY(!w.showOnStartup()->isChecked());
    }

    void badTipsFileSaysSoOnce()
    {
        Settings s(settingsPath());
        const QString path = m_dir->filePath(QStringLiteral("missing.txt"));
        // The missing file must give exactly this error box, with this title, the error icon and
        // an Ok button.
        m_dialogs->expectMessage(
            QStringLiteral("The tips file \"%1\" cannot be read: No such file or directory.")
                .arg(path),
            QStringLiteral("Brightfern mail"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
        TTipWindowFrm w(s, *m_dialogs, path);
        QVERIFY(w.isVisible());
        QCOMPARE(w.tipText(), QString());
        QVERIFY(!w.nextButton()->isEnabled());
        // Asking for the next tip after the failure shows no further message; allUsed confirms
        // that the one expected message was shown.
        w.nextTip(); // no second message
        QVERIFY(m_dialogs->allUsed());
    }

    void about()
    {
        QStringList opened;
        // The hook collects links instead of opening them.
        TAbout box(nullptr, [&opened](const QString &url) { opened << url; });
        QCOMPARE(box.windowTitle(), QStringLiteral("About Brightfern Mail v2.0"));
        QVERIFY(box.isVisible());
        QVERIFY(!box.isModal());
        const QString versions = box.versionsLabel()->text();
        // The versions label must name each library and the Qt version the program runs with.
        for (const char *lib : {"Qt", "SQLite", "OpenSSL", "zlib", "GMime"})
            QVERIFY2(versions.contains(QLatin1String(lib)), lib);
        QVERIFY(versions.contains(QString::fromLatin1(qVersion())));
        QVERIFY(box.creditLabel()->text().contains(ProductAddresses::homePage()));
        box.openLink(QStringLiteral("mailto:") + ProductAddresses::contactEmail());
        QCOMPARE(opened, QStringList{QStringLiteral("mailto:") + ProductAddresses::contactEmail()});
        box.okButton()->click();
        QVERIFY(!box.isVisible());
    }

    // The Help menu of the main window, and the tip at start.
    void helpMenu()
    {
        {
            // Scoped so this Settings object is gone before the session opens the same file; with
            // doShow false no tip appears at start.
            Settings s(settingsPath());
            s.writeBool(QStringLiteral("Tips"), QStringLiteral("doShow"), false);
        }
        auto session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(session);
        TMainForm &main = session->mainForm();
        QVERIFY(main.findChildren<TTipWindowFrm *>().isEmpty());
        AssistanceCommands *commands = AssistanceCommands::of(main);
        QVERIFY(commands);
        QStringList topics, urls;
        // The hooks collect help topics and links instead of opening them.
        commands->setHelpHook([&topics](const QString &t) { topics << t; });
        commands->setUrlOpener([&urls](const QString &u) { urls << u; });

        main.action(MainAction::HelpIndex)->trigger();
        main.action(MainAction::HelpContents)->trigger();
        QCOMPARE(topics, QStringList({QStringLiteral("index"), QStringLiteral("contents")}));
        main.action(MainAction::ProgramHomepage)->trigger();
        QCOMPARE(urls, QStringList{ProductAddresses::homePage()});

        main.action(MainAction::TipOfTheDay)->trigger();
        main.action(MainAction::TipOfTheDay)->trigger();
        // Each trigger creates a new tip window; both stay children of the main window.
        QCOMPARE(main.findChildren<TTipWindowFrm *>().size(), 2);
        main.action(MainAction::About)->trigger();
        QCOMPARE(main.findChildren<TAbout *>().size(), 1);
        // The about box names the folder the store and settings are in.
        QLabel *folder = main.findChildren<TAbout *>().first()->folderLabel();
        // isVisibleTo checks against its own window, not against the screen.
        QVERIFY(folder->isVisibleTo(folder->window()));
        QCOMPARE(folder->text(), QStringLiteral("Program folder: ") +
                                     QDir::toNativeSeparators(main.programFolder()));

        QString to, subject;
        // The composer hook receives the address and the subject instead of opening a composer.
        commands->setComposerOpener([&](const QString &t, const QString &s) {
            to = t;
            subject = s;
        });
        main.action(MainAction::AskQuestion)->trigger();
        QCOMPARE(to, ProductAddresses::supportEmail());
        QCOMPARE(subject, QStringLiteral("Brightfern Mail v2"));
    }

    // A question queued or sent adds a row: the shown mailbox is listed again.
    void askQuestionRelistsTheShownMailbox()
    {
        auto session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(session);
        TMainForm &main = session->mainForm();
        main.show();
        main.resize(900, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TInBoxFrm *window = main.activeMailboxWindow();
        QVERIFY(window);
        QCOMPARE(window->messageCount(), 0);
        // The hook inserts a row straight into InMBX, as a queued or sent question would; the
        // shown mailbox must then be listed again and count it.
        AssistanceCommands::of(main)->setComposerOpener([&main](const QString &, const QString &s) {
            Statement st(main.data().database(),
                         QStringLiteral("INSERT INTO InMBX (READ, Hdrs, Msg) VALUES (1, ?1, '')"));
            st.bind(1, QStringLiteral("Subject: ") + s + QStringLiteral("\r\n")).exec();
        });
        main.action(MainAction::AskQuestion)->trigger();
        QCOMPARE(window->messageCount(), 1);
    }

    // Without stored settings a tip is shown at start, taken from the built-in tips, since the
    // folder holds no tips file.
    void tipAtStartByDefault()
    {
        auto session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(session);
        const QList<TTipWindowFrm *> tips = session->mainForm().findChildren<TTipWindowFrm *>();
        QCOMPARE(tips.size(), 1);
        QVERIFY(tips.first()->isVisible());
        QVERIFY(!tips.first()->tipText().isEmpty()); // the built-in tips
    }
};

// Widgets are created, so a full application object is needed.
QTEST_MAIN(TstTipWindow)
#include "tst_tipwindow.moc"
