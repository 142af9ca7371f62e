// Send speed of the SMTP client against the real test server (Postfix), and
// the encoding speed of large attachments.
//
//   bench_smtpsend --env DIR/servers.env [--from MIKE] [--count 50] [--size 100000]
//
// Sends COUNT messages, each with an attachment of SIZE bytes, to the user
// itself over SMTPS: once on one connection (as the queue does for messages
// of one sender) and once with a new connection and log-in per message (as
// "Send now" does). bench/smtpsend.sh runs this and msmtp on the same server.
#include "protocols/OutgoingMessageEncoder.h"
#include "protocols/SmtpClient.h"
#include "protocols/SocketConnection.h"

#include "BenchServers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

static QString writeAttachment(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    quint32 x = 1;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes += char(x >> 24);
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

static bf::MailMessage makeMessage(int i, const QString &address, const QString &attachment)
{
    bf::MailMessage m;
    m.from = {QStringLiteral("Bench"), address};
    m.to = {{QString(), address}};
    m.subject = QStringLiteral("bench %1").arg(i);
    for (int line = 0; line < 40; ++line)
        m.body.append(
            QStringLiteral("The quick brown fox jumps over the lazy dog, again and again."));
    m.parts = {bf::MessagePart::textPart(), bf::MessagePart::attachment(attachment)};
    return m;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::readOptions(
        app.arguments(), QStringLiteral("--from"), QStringLiteral("MIKE"),
        "usage: bench_smtpsend --env servers.env [--from KEY] [--count N] [--size BYTES]");
    const auto value = [&](const QString &key) { return options.value(key); };
    const QString user = options.user;
    const QString password = options.password;
    const int count = options.count;
    const int size = options.size;
    const QString address = user + QStringLiteral("@localhost");
    qputenv("SSL_CERT_FILE", value(QStringLiteral("CA_FILE")).toLocal8Bit());

    QTemporaryDir dir;
    const QString attachment = writeAttachment(dir, QStringLiteral("data.bin"), size);
    QTextStream out(stdout);
    out << "messages: " << count << " with an attachment of " << size << " bytes\n";
    const auto report = [&](const char *what, qint64 ms) {
        out << qSetFieldWidth(38) << Qt::left << what << qSetFieldWidth(0) << ms << " ms  "
            << (count ? double(ms) / count : 0) << " ms/message\n";
        out.flush();
    };

    bf::SocketConnection connection;
    bf::SmtpClient smtp(connection);
    smtp.setHost(value(QStringLiteral("HOSTNAME")));
    smtp.setPort(value(QStringLiteral("SMTPS_PORT")).toUShort());
    smtp.setUseTls(true);
    smtp.setUserName(user);
    smtp.setPassword(password);

    QElapsedTimer timer;
    timer.start();
    smtp.connectToServer();
    for (int i = 1; i <= count; ++i)
        smtp.send(makeMessage(i, address, attachment));
    smtp.disconnectFromServer();
    report("ours SMTPS, one connection", timer.restart());

    for (int i = 1; i <= count; ++i) {
        smtp.connectToServer();
        smtp.send(makeMessage(i, address, attachment));
        smtp.disconnectFromServer();
    }
    report("ours SMTPS, connection per message", timer.restart());

    // Encoding alone, on a large attachment.
    const qint64 big = 20 * 1000 * 1000;
    const QString bigFile = writeAttachment(dir, QStringLiteral("big.bin"), big);
    timer.restart();
    const QByteArray data = bf::OutgoingMessageEncoder::encode(makeMessage(0, address, bigFile));
    const qint64 ms = timer.elapsed();
    out << qSetFieldWidth(38) << Qt::left << "encode 20 MB attachment" << qSetFieldWidth(0) << ms
        << " ms  " << (ms ? double(big) / 1e3 / ms : 0) << " MB/s (" << data.size()
        << " bytes out)\n";
    return 0;
}
