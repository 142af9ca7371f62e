// The toolbar's pictures: the icon theme's by their freedesktop names, the
// style's own glyphs where the theme has none.
#include "ScriptedDialogs.h"

#include "common/ui/IconTheme.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TMainForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

class TstThemeIcons : public QObject
{
    Q_OBJECT

    QTemporaryDir m_themes;

private slots:
    void initTestCase()
    {
        // A theme that has the send picture only.
        const QString theme = m_themes.filePath(QStringLiteral("bftest"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=bftest\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(theme + QStringLiteral("/16x16/actions/mail-send.png")));
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setThemeName(QStringLiteral("bftest"));
    }

    // Without the mail pictures in the desktop's theme the fallback theme is
    // used when it is installed; a theme that has them is kept.
    void fallbackTheme()
    {
        QTemporaryDir paths;
        const QString theme = paths.filePath(QStringLiteral("Fallback"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/legacy")));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Fallback\nDirectories=16x16/legacy\n\n"
                    "[16x16/legacy]\nSize=16\nType=Fixed\n");
        index.close();
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(theme + QStringLiteral("/16x16/legacy/mail-message-new.png")));

        QIcon::setThemeSearchPaths({m_themes.path(), paths.path()});
        QCOMPARE(useFallbackIconTheme(QStringLiteral("Missing")), QStringLiteral("bftest"));
        QCOMPARE(useFallbackIconTheme(QStringLiteral("Fallback")), QStringLiteral("Fallback"));
        QCOMPARE(QIcon::fromTheme(QStringLiteral("mail-message-new")).name(),
                 QStringLiteral("mail-message-new"));
        QCOMPARE(useFallbackIconTheme(QStringLiteral("Other")), QStringLiteral("Fallback"));
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setThemeName(QStringLiteral("bftest"));
    }

    void themeFirstThenGlyph()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto session = ProgramSession::start(dir.path(), dialogs);
        QVERIFY(session);
        TMainForm &main = session->mainForm();
        QCOMPARE(main.action(MainAction::SendQueuedButton)->icon().name(),
                 QStringLiteral("mail-send"));
        // The menu command doing the same has the same picture.
        QCOMPARE(main.action(MainAction::SendQueued)->icon().name(), QStringLiteral("mail-send"));
        QVERIFY(!main.action(MainAction::Delete)->icon().isNull());
        QVERIFY(main.action(MainAction::Quit)->icon().isNull()); // the theme has none
        // (Check mail's "mail-send-receive" falls back to "mail-send" by the
        // theme rules, so it is not among these.)
        for (MainAction a :
             {MainAction::NewButton, MainAction::DeleteButton, MainAction::ReplyButton,
              MainAction::ForwardButton, MainAction::PrintButton, MainAction::FindButton}) {
            const QIcon icon = main.action(a)->icon();
            QVERIFY(!icon.isNull());
            QVERIFY2(icon.name().isEmpty(),
                     qPrintable(icon.name())); // the glyph, the theme has none
        }
    }
};

QTEST_MAIN(TstThemeIcons)
#include "tst_themeicons.moc"
