#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The real mail servers started by scripts/test-servers.sh, read from the
// env file named by BF_TEST_SERVERS. Tests that need them skip themselves
// when it is not set:
//
//     const TestServers servers = TestServers::fromEnvironment();
//     if (!servers.available())
//         QSKIP("real test servers are not running");
//
// Test programs run in parallel, so each one owns the users whose mailboxes
// it changes (keys as in scripts/test-servers.sh):
//   ALICE, BOB     SMTP round trips
//   CAROL, ERIN    protocols/tst_realpop3
//   DAVE, FRANK    protocols/tst_realimap4
//   GRACE          protocols/tst_realservers
//   HEIDI, IVAN    tool/tst_send
//   JUDY           retrieval/tst_realretrieval
//   KEN            bench/fetch.sh
//   LARA           retrieval/ui/tst_checkmailcommand
//   MIKE           bench/smtpsend
//   NINA           tool/tst_toolimportfetch
//   OTTO, PIA      compose/ui/tst_composersend
//   RUTH, SAM, TINA tool/tst_sendqueued
//   UMA, VIC       bench/sendqueued
//   (all taken: add a user to scripts/test-servers.sh and claim it here)
//   QUOTED, UTF8   log-in only (blank in the name, quote and backslash in the
//                  password; a password outside ASCII)
class TestServers
{
public:
    struct User {
        QString key;  // "ALICE"
        QString name; // log-in name
        QString password;
        QString maildir; // the user's Maildir folder
        QString address() const { return name + QStringLiteral("@localhost"); }
        bool isValid() const { return !name.isEmpty(); }
    };

    // Reads BF_TEST_SERVERS; an unset or unreadable file gives an object
    // whose available() is false.
    static TestServers fromEnvironment();
    // Reads one env file of KEY='VALUE' lines.
    static TestServers fromFile(const QString &path);

    bool available() const { return m_available; }
    // Any value of the file by its name without the BF_ prefix ("POP3_PORT").
    QString value(const QString &name) const { return m_values.value(name); }

    QString host() const { return value(QStringLiteral("HOST")); }         // 127.0.0.1
    QString hostName() const { return value(QStringLiteral("HOSTNAME")); } // localhost
    quint16 port(const QString &name) const { return quint16(value(name).toUInt()); }
    quint16 pop3Port() const { return port(QStringLiteral("POP3_PORT")); }
    quint16 pop3sPort() const { return port(QStringLiteral("POP3S_PORT")); }
    quint16 imapPort() const { return port(QStringLiteral("IMAP_PORT")); }
    quint16 imapsPort() const { return port(QStringLiteral("IMAPS_PORT")); }
    quint16 smtpPort() const { return port(QStringLiteral("SMTP_PORT")); }
    quint16 smtpsPort() const { return port(QStringLiteral("SMTPS_PORT")); }
    // The CA that signed the servers' certificate.
    QString caFile() const { return value(QStringLiteral("CA_FILE")); }
    // Points OpenSSL's default trust store (SSL_CERT_FILE) at that CA.
    void trustTestCa() const;

    User user(const QString &key) const;
    QStringList userKeys() const;

    // Puts a message into the user's Maildir/new as the mail user would
    // (written in tmp, renamed into new, owned by the mail uid). Messages
    // dropped one after another keep their order. Fails the test on error.
    void dropMessage(const User &user, const QByteArray &message) const;
    // Removes every message and Dovecot's index files of the user's mailbox.
    void clearMailbox(const User &user) const;
    // File names of the messages in the user's Maildir (cur and new),
    // sorted; a name in cur ends in ":2," and the flag letters (T = deleted).
    QStringList messageFiles(const User &user) const;

private:
    bool m_available = false;
    QHash<QString, QString> m_values;
};
