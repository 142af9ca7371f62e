/*
 * Reads the env file of the real test servers into a map keyed by name without the BF_ prefix and
 * gives typed access to it. available() is true only when the host and the POP3 port were found.
 * The mailbox helpers work on users' Maildir folders straight on disk: they drop messages in, list
 * them and clear them. Dropped files are handed to the mail uid and gid from the same file.
 */
#include "TestServers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

TestServers TestServers::fromEnvironment()
{
    const QString path = qEnvironmentVariable("BF_TEST_SERVERS");
    // An unset variable gives a default object, whose available() is false.
    if (path.isEmpty())
        return TestServers();
    return fromFile(path);
}

// Env file grammar, as written by scripts/test-servers.sh:
//   line  = "BF_" name "=" value
//   value = "'" *(any but "'") "'" / *(any)
TestServers TestServers::fromFile(const QString &path)
{
    TestServers servers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return servers;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only lines starting with BF_ and holding '=' count; anything else is skipped.
        if (!line.startsWith(QLatin1String("BF_")) || equals < 0)
            continue;
        QString value = line.mid(equals + 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) &&
            value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        // mid(3, ...) drops "BF_"; a repeated name replaces the earlier value.
        servers.m_values.insert(line.mid(3, equals - 3), value);
    }
    servers.m_available = !servers.host().isEmpty() && servers.pop3Port() != 0;
    return servers;
}

void TestServers::trustTestCa() const
{
    // Also removes any SSL_CERT_DIR override, so that setting does not apply alongside the test CA
    // file.
    qputenv("SSL_CERT_FILE", QFile::encodeName(caFile()));
    qunsetenv("SSL_CERT_DIR");
}

TestServers::User TestServers::user(const QString &key) const
{
    User u;
    u.key = key;
    // Names missing from the file give empty strings, so the user's isValid() is false.
    u.name = value(key + QStringLiteral("_USER"));
    u.password = value(key + QStringLiteral("_PASS"));
    u.maildir = value(key + QStringLiteral("_MAILDIR"));
    return u;
}

QStringList TestServers::userKeys() const
{
    // USERS holds keys separated by blanks; runs of blanks give no empty keys.
    return value(QStringLiteral("USERS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

static void giveToMailUser(const QString &path, uint uid, uint gid)
{
    // On failure the test is marked failed, but the caller goes on.
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot hand %1 to the mail user").arg(path)),
                     __FILE__, __LINE__);
}

void TestServers::dropMessage(const User &user, const QByteArray &message) const
{
    // Dovecot orders new messages by file name: a time stamp and a counter,
    // both zero-padded, keep the order in which they were dropped.
    static int counter = 0;
    // Zero padding makes text order match numeric order: 14 digits of milliseconds, then the
    // counter padded to 6 digits (1 gives "000001"). The counter keeps order within one
    // millisecond, and the process id keeps parallel test programs apart.
    const QString name = QStringLiteral("%1.%2_%3.bftest")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 14, 10, QLatin1Char('0'))
                             .arg(++counter, 6, 10, QLatin1Char('0'))
                             .arg(::getpid());
    // A missing value gives 0.
    const uint uid = value(QStringLiteral("MAIL_UID")).toUInt();
    const uint gid = value(QStringLiteral("MAIL_GID")).toUInt();
    for (const char *sub : {"cur", "new", "tmp"}) {
        const QString folder = user.maildir + QLatin1Char('/') + QLatin1String(sub);
        if (!QDir(folder).exists()) {
            QDir().mkpath(folder);
            giveToMailUser(folder, uid, gid);
        }
    }
    // Written in tmp and then renamed into new, so a reader of new never sees a half-written
    // message.
    const QString temporary = user.maildir + QStringLiteral("/tmp/") + name;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) {
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(temporary)), __FILE__,
                     __LINE__);
        return;
    }
    file.close();
    giveToMailUser(temporary, uid, gid);
    if (!QFile::rename(temporary, user.maildir + QStringLiteral("/new/") + name))
        QTest::qFail("cannot move the message into Maildir/new", __FILE__, __LINE__);
}

void TestServers::clearMailbox(const User &user) const
{
    QDir maildir(user.maildir);
    for (const char *sub : {"cur", "new", "tmp"}) {
        QDir folder(maildir.filePath(QLatin1String(sub)));
        // QDir::Hidden also removes names starting with a dot.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
    }
    for (const QString &name : maildir.entryList({QStringLiteral("dovecot*")}, QDir::Files))
        maildir.remove(name);
}

QStringList TestServers::messageFiles(const User &user) const
{
    QStringList names;
    for (const char *sub : {"cur", "new"})
        names += QDir(user.maildir + QLatin1Char('/') + QLatin1String(sub))
                     .entryList(QDir::Files, QDir::Name);
    names.sort();
    return names;
}
