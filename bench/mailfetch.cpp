// Fetch speed of the POP3 and IMAP4 clients against the real test servers:
// every header, then every whole message, plain and over TLS.
//
//   bench_mailfetch --env DIR/servers.env [--user CAROL] [--count 50] [--size 100000]
//
// The messages are put into the user's Maildir first (which needs the rights
// of root or of the mail user). bench/mailfetch.sh starts the servers, runs
// this and the peers (mpop, mbsync) on the same mailbox.
#include "protocols/Imap4Client.h"
#include "protocols/Pop3Client.h"
#include "protocols/SocketConnection.h"

#include "BenchServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <unistd.h>

// Starts with From, To and a Subject holding the index i, then appends whole copies of one text
// line until the size is reached, so the result overshoots size by less than one line; a size
// smaller than the header block yields just the headers.
static QByteArray makeMessage(int i, int size)
{
    QByteArray text = "From: Bench <bench@example.org>\r\nTo: user@localhost\r\nSubject: bench " +
                      QByteArray::number(i) + "\r\n\r\n";
    const QByteArray line = "The quick brown fox jumps over the lazy dog, again and again.\r\n";
    while (text.size() < size)
        text += line;
    return text;
}

// Empties cur, new and tmp, and deletes the server's own files matching the pattern at the Maildir
// top, so each run starts from exactly count fresh messages and the server cannot reuse an index
// built for an earlier run.
static void fillMaildir(const QString &maildir, int count, int size, uint uid, uint gid)
{
    for (const char *sub : {"cur", "new", "tmp"}) {
        QDir folder(maildir + QLatin1Char('/') + QLatin1String(sub));
        for (const QString &name : folder.entryList(QDir::Files))
            folder.remove(name);
    }
    for (const QString &name : QDir(maildir).entryList({QStringLiteral("dovecot*")}, QDir::Files))
        QFile::remove(maildir + QLatin1Char('/') + name);
    for (int i = 1; i <= count; ++i) {
        // Zero-padded to eight digits so the names sort in numeric order, e.g. message 42 becomes
        // 00000042.bench.
        const QString name = QStringLiteral("%1.bench").arg(i, 8, 10, QLatin1Char('0'));
        const QString tmp = maildir + QStringLiteral("/tmp/") + name;
        QFile file(tmp);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(tmp));
        file.write(makeMessage(i, size));
        file.close();
        // Ownership goes to MAIL_UID and MAIL_GID so the mail server can read and move the file; a
        // failed chown ends the run instead of benchmarking an unreadable mailbox.
        if (::chown(QFile::encodeName(tmp).constData(), uid, gid) != 0)
            qFatal("cannot hand %s to the mail user", qPrintable(tmp));
        // Written under tmp and only then renamed into new, following the Maildir delivery rule,
        // so the server never picks up a half-written message.
        QFile::rename(tmp, maildir + QStringLiteral("/new/") + name);
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::readOptions(
        app.arguments(), QStringLiteral("--user"), QStringLiteral("CAROL"),
        "usage: bench_mailfetch --env servers.env [--user KEY] [--count N] [--size BYTES]");
    const auto value = [&](const QString &key) { return options.value(key); };
    const QString userKey = options.userKey;
    const QString user = options.user;
    const QString password = options.password;
    const int count = options.count;
    const int size = options.size;
    fillMaildir(value(userKey + QStringLiteral("_MAILDIR")), count, size,
                value(QStringLiteral("MAIL_UID")).toUInt(),
                value(QStringLiteral("MAIL_GID")).toUInt());
    // Set before any connection is made, so the TLS handshakes below can check the test servers'
    // certificates against CA_FILE.
    qputenv("SSL_CERT_FILE", value(QStringLiteral("CA_FILE")).toLocal8Bit());

    QTextStream out(stdout);
    // Decimal megabytes, e.g. 50 messages of 100000 bytes give 5 MB.
    const double megabytes = double(count) * size / 1e6;
    out << "messages: " << count << " of " << size << " bytes (" << megabytes << " MB)\n";
    // bytes / 1e3 / ms equals megabytes per second, e.g. 5,000,000 bytes in 500 ms gives 10 MB/s.
    // A zero time prints 0 instead of dividing by zero, and the header rows pass 0 bytes, so their
    // rate is always 0.
    const auto report = [&](const char *what, qint64 ms, qint64 bytes) {
        out << qSetFieldWidth(28) << Qt::left << what << qSetFieldWidth(0) << ms << " ms  "
            << (ms ? double(bytes) / 1e3 / ms : 0) << " MB/s\n";
        out.flush();
    };

    // Each pass measures both protocols, first plain, then TLS; the plain pass connects to HOST
    // and the TLS pass to HOSTNAME.
    for (const bool tls : {false, true}) {
        const QString host =
            tls ? value(QStringLiteral("HOSTNAME")) : value(QStringLiteral("HOST"));
        {
            // Every protocol and pass gets its own connection, so no session state carries over
            // between measurements.
            bf::SocketConnection connection;
            bf::Pop3Client pop3(connection);
            QElapsedTimer timer;
            timer.start();
            // The timer already runs here, so the header figure includes connecting, TLS setup and
            // login.
            pop3.connectAndLogin(
                host,
                value(tls ? QStringLiteral("POP3S_PORT") : QStringLiteral("POP3_PORT")).toUShort(),
                tls, user, password);
            const int n = pop3.messageCount();
            for (int i = 1; i <= n; ++i) {
                pop3.header(i);
                pop3.messageSize(i);
            }
            // restart() returns the header time and resets the timer in one step, so the retrieve
            // figure starts exactly where the header loop ended.
            const qint64 headers = timer.restart();
            qint64 bytes = 0;
            // Bytes are counted from the text actually received, not from the sizes the server
            // reported.
            for (int i = 1; i <= n; ++i)
                bytes += pop3.retrieve(i)->text().size();
            // quit() runs before elapsed() is read, so closing the session counts toward the
            // retrieve time.
            pop3.quit();
            report(tls ? "POP3S headers+sizes" : "POP3 headers+sizes", headers, 0);
            report(tls ? "POP3S retrieve all" : "POP3 retrieve all", timer.elapsed(), bytes);
        }
        {
            bf::SocketConnection connection;
            bf::Imap4Client imap(connection);
            QElapsedTimer timer;
            timer.start();
            imap.connectAndLogin(
                host,
                value(tls ? QStringLiteral("IMAPS_PORT") : QStringLiteral("IMAP_PORT")).toUShort(),
                tls, user, password);
            // Messages are numbered from 1 up to the count that selectInbox returns.
            const int n = imap.selectInbox();
            for (int i = 1; i <= n; ++i)
                imap.fetchHeader(i);
            const qint64 headers = timer.restart();
            qint64 bytes = 0;
            for (int i = 1; i <= n; ++i)
                bytes += imap.fetchMessage(i).text().size();
            imap.logout();
            report(tls ? "IMAPS headers" : "IMAP headers", headers, 0);
            report(tls ? "IMAPS fetch all" : "IMAP fetch all", timer.elapsed(), bytes);
        }
    }
    return 0;
}
