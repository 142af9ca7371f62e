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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

static QHash<QString, QString> readEnv(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString value = line.mid(eq + 1);
        if (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq), value);
    }
    return values;
}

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
    QString envPath;
    QString userKey = QStringLiteral("MIKE");
    int count = 50;
    int size = 100000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--env"))
            envPath = args[i + 1];
        else if (args[i] == QLatin1String("--from"))
            userKey = args[i + 1];
        else if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--size"))
            size = args[i + 1].toInt();
    }
    if (envPath.isEmpty())
        qFatal("usage: bench_smtpsend --env servers.env [--from KEY] [--count N] [--size BYTES]");
    const auto env = readEnv(envPath);
    const auto value = [&](const QString &key) { return env.value(QStringLiteral("BF_") + key); };
    const QString user = value(userKey + QStringLiteral("_USER"));
    const QString password = value(userKey + QStringLiteral("_PASS"));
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
