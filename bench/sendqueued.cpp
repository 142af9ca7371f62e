// Sets up the Send queued benchmark: a program folder whose Queued mailbox
// holds COUNT messages (every second one with an attachment of SIZE bytes),
// from two accounts alternating in runs of 50, each addressed to its sender,
// and the same messages as files for msmtp.
//
//   bench_sendqueued --env DIR/servers.env --dir PROGRAMDIR --out MSGDIR
//                    [--count 500] [--size 100000]
//
// MSGDIR gets N.eml (the message as sent) and N.user (the sender's key).
// bench/sendqueued.sh times bfmail-tool send-queued and msmtp on them.
#include "compose/ComposedMessage.h"
#include "compose/OutgoingMessageSaver.h"
#include "protocols/OutgoingMessageEncoder.h"
#include "protocols/SmtpClient.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/TDataForm.h"
#include "common/Dialogs.h"

#include "BenchServers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

// Nothing is asked while the queue is filled; a box would mean a failure.
class FailingDialogs : public bf::Dialogs
{
public:
    // qFatal ends the process, so any message box during setup stops the run instead of being
    // answered. The other dialogs return nothing.
    Button message(const QString &text, const QString &, Icon, Buttons) override
    {
        qFatal("%s", qPrintable(text));
    }
    std::optional<QString> prompt(const QString &, const QString &, const QString &,
                                  bool) override
    {
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("env"), QStringLiteral("servers.env"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("program folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("msmtp messages"), QStringLiteral("dir")});
    // count and size default to 500 and 100000; toInt and toLongLong give 0 for text that is not a
    // number.
    parser.addOption({QStringLiteral("count"), QStringLiteral("messages"), QStringLiteral("n"),
                      QStringLiteral("500")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("attachment bytes"),
                      QStringLiteral("n"), QStringLiteral("100000")});
    parser.process(app);
    const auto env = bench::readEnv(parser.value(QStringLiteral("env")));
    const QString dir = parser.value(QStringLiteral("dir"));
    const QString out = parser.value(QStringLiteral("out"));
    const int count = parser.value(QStringLiteral("count")).toInt();
    const qint64 size = parser.value(QStringLiteral("size")).toLongLong();
    QDir().mkpath(out);

    // Account n takes the settings section "n" and the key at n - 1, so UMA is account 1 and VIC
    // is account 2.
    const QStringList keys{QStringLiteral("UMA"), QStringLiteral("VIC")};
    {
        bf::Settings settings(QDir(dir).filePath(QStringLiteral("MailClient.ini")));
        settings.writeInteger(QStringLiteral("Accounts"), QStringLiteral("AccCount"), 2);
        for (int n = 1; n <= 2; ++n) {
            const QString key = keys.at(n - 1);
            const QString s = QString::number(n);
            // Each account's address, login user and password come from BF_KEY_USER and
            // BF_KEY_PASS in the env file; its sender is addressed at localhost.
            const QString user = env.value(QStringLiteral("BF_") + key + QStringLiteral("_USER"));
            settings.writeString(s, QStringLiteral("RealN"), key);
            settings.writeString(s, QStringLiteral("EM"), user + QStringLiteral("@localhost"));
            settings.writeString(s, QStringLiteral("UserNa"), user);
            settings.writeString(s, QStringLiteral("PW"),
                                 env.value(QStringLiteral("BF_") + key + QStringLiteral("_PASS")));
            settings.writeString(s, QStringLiteral("IS"), QStringLiteral("localhost"));
            settings.writeString(s, QStringLiteral("OS"), QStringLiteral("localhost"));
            // Both accounts send through localhost on the SMTPS port with IsSSL set.
            settings.writeString(s, QStringLiteral("OP"), env.value(QStringLiteral("BF_SMTPS_PORT")));
            settings.writeBool(s, QStringLiteral("IsPop"), true);
            settings.writeBool(s, QStringLiteral("IsSSL"), true);
        }
    }

    bf::TDataForm data(dir);
    // The attachments folder is created before data.bin is written into it.
    QDir().mkpath(data.attachmentsFolder());
    {
        QByteArray bytes;
        bytes.reserve(size);
        // Fills size bytes of repeatable pseudo-random data from seed 1. The unsigned 32-bit state
        // wraps around, and each byte is its top eight bits, so every run writes identical
        // content.
        quint32 x = 1;
        for (qint64 i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            bytes += char(x >> 24);
        }
        QFile file(data.attachmentsFolder() + QStringLiteral("data.bin"));
        // A failed open or a short write ends the run.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            qFatal("cannot write the attachment");
    }
    FailingDialogs dialogs;
    bf::OutgoingMessageSaver saver(data, dialogs);
    // Every queued message is saved under one transaction and committed at the end; a qFatal
    // part-way leaves nothing committed.
    bf::Transaction transaction(data.database());
    for (int i = 0; i < count; ++i) {
        // Switches sender every 50 messages: i 0–49 use UMA, 50–99 VIC, 100–149 UMA again; e.g. i
        // = 120 gives (120 / 50) % 2 = 0.
        const QString key = keys.at((i / 50) % 2);
        const QString address =
            env.value(QStringLiteral("BF_") + key + QStringLiteral("_USER")) +
            QStringLiteral("@localhost");
        bf::ComposedMessage m;
        m.from = key + QStringLiteral(" <") + address + QLatin1Char('>');
        m.to = address;
        m.subject = QStringLiteral("bench %1").arg(i + 1);
        // The body is 40 copies of the same sentence.
        for (int l = 0; l < 40; ++l)
            m.body.append(QStringLiteral("The quick brown fox jumps over the lazy dog, again."));
        // Even i, that is message files 1, 3, 5 and so on, carry data.bin.
        if (i % 2 == 0)
            m.attachments.append(QStringLiteral("data.bin"));
        if (!saver.SaveMsgToFiles(m, QStringLiteral("Queued")))
            qFatal("cannot queue message %d", i + 1);
        // The wire form is built from the same ComposedMessage and gets an X-Mailer header
        // carrying SmtpClient::MailAgent before it is written as the .eml file.
        bf::MailMessage wire = m.sendingModel(data.attachmentsFolder());
        wire.extraHeaderLines.append(QStringLiteral("X-Mailer: ") + bf::SmtpClient::MailAgent);
        QFile eml(QDir(out).filePath(QStringLiteral("%1.eml").arg(i + 1)));
        QFile user(QDir(out).filePath(QStringLiteral("%1.user").arg(i + 1)));
        if (!eml.open(QIODevice::WriteOnly) || !user.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(out));
        // Dated with the current time, so the .eml bytes differ from one run to the next.
        eml.write(bf::OutgoingMessageEncoder::encode(wire, QDateTime::currentDateTime()));
        // The .user file holds the sender's key followed by a newline.
        user.write(key.toUtf8() + '\n');
    }
    transaction.commit();
    return 0;
}
