// "Send now" from the composer through the real Postfix into Dovecot (users
// OTTO and PIA): what arrives, the copy in Sent, the certificate question,
// and a refused recipient.
#include "MessageStoreFixture.h"
#include "ParsedMail.h"
#include "ScriptedDialogs.h"
#include "TestCertificate.h"
#include "TestServers.h"

#include "compose/ui/ComposerEditor.h"
#include "compose/ui/ComposerSending.h"
#include "compose/ui/TNewMessageFrm.h"
#include "compose/ui/TStatusFrm.h"
#include "protocols/SettingsCertificateMemory.h"
#include "settings/AccountList.h"
#include "settings/PasswordScrambling.h"
#include "store/MessageRecord.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace bf;

// Takes the send error box whatever the server's wording, and leaves every
// other question to the script.
class SendErrorDialogs : public ScriptedDialogs
{
public:
    // Any box whose text starts with the send-error prefix is recorded and answered Ok without
    // touching the script. Every other box, including the success information, goes to the base
    // class and must have been scripted with an expect call.
    Button message(const QString &text, const QString &caption, Icon icon, Buttons buttons) override
    {
        // Only the fixed opening is matched, because the rest of the text carries the server's own
        // reply, which differs between mail servers and setups.
        if (text.startsWith(QStringLiteral("The following error accurred"))) {
            sendErrors.append(caption + QLatin1Char('|') + text);
            return Ok;
        }
        return ScriptedDialogs::message(text, caption, icon, buttons);
    }
    // Each entry is the caption, a '|' and the full text, for example "Error|The following error
    // accurred ...". A send that should succeed compares this list to an empty one.
    QStringList sendErrors;
};

// Runs only against the real Postfix and Dovecot servers. Before each test both users' maildirs
// are emptied and the store and dialog script are made new, so counts such as "exactly one arrived
// file" hold per test.
class TstComposerSend : public QObject
{
    Q_OBJECT

    TestServers m_servers;
    // Recreated in init and dropped in cleanup. The dialogs go first so nothing else is still
    // pointing at them when the store goes.
    std::unique_ptr<MessageStoreFixture> m_store;
    std::unique_ptr<SendErrorDialogs> m_dialogs;
    // Looked up once in initTestCase from the server environment; address(), name, password and
    // maildir all come from here.
    TestServers::User m_otto;
    TestServers::User m_pia;

    // No connection factory is set, so the composer uses its own default path to the servers. It
    // is shown before returning because the tests later read isVisible to tell whether a send
    // closed it.
    std::unique_ptr<TNewMessageFrm> composer(TNewMessageFrm::Mode mode)
    {
        ComposerEnvironment env;
        env.data = &m_store->data();
        env.settings = &m_store->settings();
        env.dialogs = m_dialogs.get();
        auto frm = std::make_unique<TNewMessageFrm>(env);
        frm->setMode(mode);
        frm->show();
        return frm;
    }

    // Otto's account: OS blank, so the message goes through IS.
    void addAccount(bool tls)
    {
        AccountRecord a;
        a.realName = QStringLiteral("Otto Normal");
        a.email = m_otto.address();
        a.userName = m_otto.name;
        // Stored scrambled, as the account settings keep passwords, so the composer must
        // unscramble it before logging in.
        a.password = scramblePassword(m_otto.password);
        a.incomingServer = m_servers.hostName();
        a.outgoingServer = QString();
        // With tls the implicit-TLS port is used and isSsl is set to match; otherwise the plain
        // SMTP port is used without SSL.
        a.outgoingPort = QString::number(tls ? m_servers.smtpsPort() : m_servers.smtpPort());
        a.isSsl = tls;
        // Added as the only account, so it is index 0 in the composer's From list, which fill({0,
        // ...}) selects.
        AccountList(m_store->settings()).add(a);
    }

    // Waits up to 20 seconds for exactly one file in the user's maildir, then returns its bytes
    // from the new/ subfolder. A second delivery would make the count 2 and fail the wait.
    QByteArray arrived(const TestServers::User &user)
    {
        // QTRY_COMPARE_WITH_TIMEOUT returns from the enclosing function when it fails, which
        // cannot compile in a function returning QByteArray. The void lambda takes that return,
        // and currentTestFailed then reports the failure so an empty array comes back.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(m_servers.messageFiles(user).size(), 1, 20000); }();
        if (QTest::currentTestFailed())
            return {};
        QFile file(user.maildir + QStringLiteral("/new/") + m_servers.messageFiles(user).first());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void initTestCase()
    {
        // When the environment does not describe running servers, every test is skipped rather
        // than failed.
        m_servers = TestServers::fromEnvironment();
        if (!m_servers.available())
            QSKIP("the real test servers are not running (BF_TEST_SERVERS)");
        m_otto = m_servers.user(QStringLiteral("OTTO"));
        m_pia = m_servers.user(QStringLiteral("PIA"));
        QVERIFY(m_otto.isValid() && m_pia.isValid());
    }
    void init()
    {
        // Emptying both mailboxes first is what lets arrived() expect a count of exactly one.
        m_servers.clearMailbox(m_otto);
        m_servers.clearMailbox(m_pia);
        m_store = std::make_unique<MessageStoreFixture>();
        m_dialogs = std::make_unique<SendErrorDialogs>();
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_store.reset();
    }

    // One-shot mode over TLS with a certificate nobody vouches for: asked
    // once, remembered; the message arrives as the Sent copy says, with the
    // display name, the attachment from the attachments folder, and the
    // blind copy delivered but not named.
    void sendsAndFilesTheCopy()
    {
        TestCertificate stranger;
        // The default CA file for the TLS library is set to the stranger's CA file and the CA
        // directory is dropped. The server's certificate is then checked only against that file,
        // which the test expects to lead to the certificate question.
        qputenv("SSL_CERT_FILE", QFile::encodeName(stranger.caFile()));
        qunsetenv("SSL_CERT_DIR");
        addAccount(true);
        // Besides the umlaut and CRLF, the data ends in two control bytes, so the attachment must
        // come through encoding and decoding byte for byte. The explicit length fixes how many
        // bytes are taken from the literal.
        const QByteArray notes("Notizen für Pia\r\n\x01\x02", 19);
        // Written under its bare name, and fill names it the same way, so the composer has to
        // resolve it from the store's attachments folder.
        m_store->writeFile(QStringLiteral("notes.txt"), notes);

        auto frm = composer(TNewMessageFrm::Mode::OneShot);
        // The fields are From index 0, To Pia, empty Cc, Bcc Otto, subject and body, with
        // notes.txt attached. The body has a line holding only ".", which in SMTP DATA would end
        // the message unless the sender dot-stuffs it, so the body comparison below also checks
        // that.
        frm->fill({0,
                   m_pia.address(),
                   QString(),
                   m_otto.address(),
                   QStringLiteral("Grüße"),
                   QStringLiteral("Hallo Pia,\n.\nbis bald"),
                   {QStringLiteral("notes.txt")}});
        QStringList statusTexts;
        // Each time the status window is shown, its title and text are appended. The comparison
        // below therefore also proves it was shown exactly once.
        frm->findChild<ComposerSending *>()->setStatusShownHook([&](TStatusFrm &status) {
            statusTexts << status.windowTitle() << status.statusText()->text();
        });
        // The certificate question for this host and SMTPS port is scripted once with a true
        // answer, and the success box follows it.
        m_dialogs->expectCertificate(m_servers.hostName(), m_servers.smtpsPort(), true);
        m_dialogs->expectInformation(QStringLiteral("Sending of message completed successfully!"));
        frm->sendNow();
        QCOMPARE(m_dialogs->sendErrors, QStringList());
        QCOMPARE(statusTexts, (QStringList{QStringLiteral("Status"),
                                           QStringLiteral("Sending mail. Please wait..")}));
        // One-shot mode closes the window after a successful send and leaves the Accepted result.
        QVERIFY(!frm->isVisible());
        QCOMPARE(frm->result(), int(QDialog::Accepted));
        // The accepted certificate has been remembered in settings under the host and port key, so
        // a later send would not ask again.
        QVERIFY(
            !m_store->settings()
                 .readString(SettingsCertificateMemory::section(),
                             CertificateMemory::key(m_servers.hostName(), m_servers.smtpsPort()),
                             QString())
                 .isEmpty());

        // The Sent copy is counted in the SentMBX table. Row 1 of Sent is read for its header and
        // body columns.
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 1);
        const QString hdrs =
            m_store->column(QStringLiteral("Sent"), 1, QStringLiteral("Hdrs")).toString();
        const QString msg =
            m_store->column(QStringLiteral("Sent"), 1, QStringLiteral("Msg")).toString();
        // The stored copy keeps the blind copy as its first header line, while the transmitted
        // copy must not contain it (checked below).
        QVERIFY(
            hdrs.startsWith(QStringLiteral("Bcc: ") + m_otto.address() + QStringLiteral("\r\n")));
        // There is one attachment row, tied to message 1 in Sent and naming notes.txt.
        QCOMPARE(m_store->attachmentRows(), QStringList{QStringLiteral("1|Sent|notes.txt\r\n")});

        // Pia gets the message through To and Otto through Bcc. Both deliveries must be the same
        // message.
        for (const TestServers::User &user : {m_pia, m_otto}) {
            const QByteArray text = arrived(user);
            ParsedMail parsed(text);
            QVERIFY(parsed.isValid());
            QCOMPARE(parsed.from().size(), 1);
            QCOMPARE(parsed.from().at(0).name, QStringLiteral("Otto Normal"));
            QCOMPARE(parsed.from().at(0).address, m_otto.address());
            QCOMPARE(parsed.to().size(), 1);
            QCOMPARE(parsed.to().at(0).address, m_pia.address());
            QVERIFY(!text.contains("\nBcc:"));
            // What the Sent copy says is what came.
            QVERIFY(hdrs.contains(QStringLiteral("\r\nTo: ") + m_pia.address() +
                                  QStringLiteral("\r\n")));
            // The non-ASCII subject is stored as an RFC 2047 Q-encoded ISO-8859-1 word and decodes
            // back to the typed text.
            QVERIFY(hdrs.contains(QStringLiteral("Subject: ") + QStringLiteral("=?ISO-8859-1?Q?")));
            QCOMPARE(parsed.subject(), QStringLiteral("Grüße"));
            QString body = parsed.text();
            // Line endings are reduced to "\n" on both sides. The delivered body then equals the
            // Sent body plus one trailing newline, the "." line included.
            body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QCOMPARE(body, QString(msg).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                               QLatin1Char('\n'));
            const auto attachments = parsed.attachments();
            QCOMPARE(attachments.size(), 1);
            QCOMPARE(attachments.at(0).fileName, QStringLiteral("notes.txt"));
            QCOMPARE(attachments.at(0).bytes, notes);
        }
    }

    // New-message mode: a refused recipient leaves the composer open with
    // its contents and nothing in Sent; the next message goes out on a new
    // connection and the fields empty.
    void refusedRecipientThenSent()
    {
        // The server's CA is trusted, so no certificate question is scripted for this test. The
        // account uses the plain SMTP port.
        m_servers.trustTestCa();
        addAccount(false);
        auto frm = composer(TNewMessageFrm::Mode::NewMessage);
        // An address the server is expected to refuse at the recipient stage.
        frm->toField()->setText(QStringLiteral("nobody@localhost"));
        frm->subjectField()->setText(QStringLiteral("Hello"));
        frm->bodyEditor()->setPlainText(QStringLiteral("text"));
        frm->sendNow();
        QCOMPARE(m_dialogs->sendErrors.size(), 1);
        // The caption is "Error", and the fixed text ends in a carriage return and an opening
        // quote, which the server's wording follows. On failure the whole box text is printed.
        QVERIFY2(m_dialogs->sendErrors.first().startsWith(
                     QStringLiteral("Error|The following error accurred when I tried to send the "
                                    "message: \r\"")),
                 qPrintable(m_dialogs->sendErrors.first()));
        // After the failure in new-message mode, the window stays open, the To field keeps its
        // text and nothing reaches Sent.
        QVERIFY(frm->isVisible());
        QCOMPARE(frm->toField()->text(), QStringLiteral("nobody@localhost"));
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 0);

        frm->toField()->setText(m_pia.address());
        // The success box in new-message mode carries the extra sentence about entering another
        // message.
        m_dialogs->expectInformation(QStringLiteral(
            "Sending of message completed successfully! You can now enter another message."));
        frm->sendNow();
        // After success the window stays open and the fields are emptied for the next message,
        // while the Sent count rises to one.
        QVERIFY(frm->isVisible());
        QCOMPARE(frm->toField()->text(), QString());
        QCOMPARE(frm->subjectField()->text(), QString());
        QCOMPARE(m_store->count(QStringLiteral("SentMBX")), 1);
        QCOMPARE(ParsedMail(arrived(m_pia)).subject(), QStringLiteral("Hello"));
    }
};

QTEST_MAIN(TstComposerSend)
#include "tst_composersend.moc"
