// A mailto link given to the program: a one-shot composer filled from it,
// the first account selected; a broken link says what is wrong and opens an
// empty composer.
#include "ScriptedDialogs.h"

#include "common/Dialogs.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/MailtoCommand.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TMainForm.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace bf;

// Each test gets its own temporary folder, a settings file holding two accounts, and a program
// session started on that folder with its main window shown.
class TstMailtoCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ProgramSession> m_session;

    // The main form belongs to the session, so this is valid only between init and cleanup.
    TMainForm &main() { return m_session->mainForm(); }

    // Opens the link and returns the composer's fields as it showed them.
    std::optional<TNewMessageFrm::Fields> open(const QString &url, TNewMessageFrm::Mode *mode)
    {
        // Stays empty unless the composer dialog is executed, so a null result means no composer
        // opened at all.
        std::optional<TNewMessageFrm::Fields> shown;
        // The exec hook replaces running the composer modally. It records the fields and mode as
        // shown and returns Rejected, so nothing is saved or sent and openMailtoLink returns at
        // once.
        ComposeController::of(main())->setExecHook([&](QDialog &dialog) {
            auto &frm = static_cast<TNewMessageFrm &>(dialog);
            shown = frm.fields();
            *mode = frm.mode();
            return int(QDialog::Rejected);
        });
        openMailtoLink(main(), url);
        return shown;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Settings settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
        for (const char *email : {"ann@example.com", "bob@example.com"}) {
            AccountRecord a;
            a.email = QString::fromLatin1(email);
            AccountList(settings).add(a);
        }
        m_session = ProgramSession::start(m_dir->path(), *m_dialogs);
        // A null session means the program failed to start on this folder. The test stops here.
        QVERIFY(m_session);
        main().show();
    }
    void cleanup()
    {
        m_session.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    void fillsOneShotComposer()
    {
        TNewMessageFrm::Mode mode = TNewMessageFrm::Mode::NewMessage;
        // The link gives two To addresses, Cc, Bcc, and percent-encoded subject and body. "%20"
        // becomes a space and "%0D%0A" becomes a line break, while "+" stays a literal plus, as
        // line+2 in the expected body shows.
        const auto fields =
            open(QStringLiteral("mailto:a@x.org,b@x.org?cc=c@x.org&bcc=d@x.org&subject=Hi%20there"
                                "&body=line%201%0D%0Aline+2"),
                 &mode);
        QVERIFY(fields);
        QCOMPARE(mode, TNewMessageFrm::Mode::OneShot);
        // The first account is selected.
        QCOMPARE(fields->fromIndex, 0);
        QCOMPARE(fields->to, QStringLiteral("a@x.org,b@x.org"));
        QCOMPARE(fields->cc, QStringLiteral("c@x.org"));
        QCOMPARE(fields->bcc, QStringLiteral("d@x.org"));
        QCOMPARE(fields->subject, QStringLiteral("Hi there"));
        // The body is trimmed so only the decoded lines are compared, whatever whitespace
        // surrounds them in the editor.
        QCOMPARE(fields->body.trimmed(), QStringLiteral("line 1\nline+2"));
    }

    void brokenLinkSaysWhyAndOpensEmptyComposer()
    {
        // "50%G" has a "%" followed by "G", which is not a hexadecimal digit. The warning quotes
        // the bad piece, and the composer then opens empty, so even the valid To address is
        // dropped.
        m_dialogs->expectMessage(
            QStringLiteral("The mailto link has a \"%\" that is not followed by two hexadecimal "
                           "digits: \"%G\".\n\nAn empty message is opened instead."),
            applicationTitle(), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        TNewMessageFrm::Mode mode = TNewMessageFrm::Mode::NewMessage;
        const auto fields = open(QStringLiteral("mailto:a@x.org?subject=50%G"), &mode);
        QVERIFY(fields);
        QCOMPARE(mode, TNewMessageFrm::Mode::OneShot);
        QCOMPARE(fields->to, QString());
        QCOMPARE(fields->subject, QString());
    }
};

QTEST_MAIN(TstMailtoCommand)
#include "tst_mailtocommand.moc"
