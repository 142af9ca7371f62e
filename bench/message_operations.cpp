// Times showing, moving and deleting messages in a large mailbox, and
// emptying a large Trash: bench_message_operations [MESSAGES]
#include "common/Dialogs.h"
#include "reading/MessageViewer.h"
#include "settings/Settings.h"
#include "store/MessageOperations.h"
#include "store/TDataForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace bf;

// Answers Yes to every question.
class YesDialogs : public Dialogs
{
public:
    // Returning Yes lets every confirmation asked during delete and empty trash go ahead without a
    // window; every other dialog answers as if cancelled, with nullopt or an empty result.
    Button message(const QString &, const QString &, Icon, Buttons) override { return Yes; }
    std::optional<QString> prompt(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

// Average per call in milliseconds, e.g. 20 shows taking 40,000,000 ns in total print 2.000 ms.
static void report(const char *what, qint64 ns, int times)
{
    std::printf("%-40s %10.3f ms\n", what, double(ns) / times / 1e6);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    TDataForm data(dir.path());
    Settings settings(QDir(dir.path()).filePath(QStringLiteral("MailClient.ini")));
    settings.writeBool(QStringLiteral("ApplicationOpt"), QStringLiteral("WarnOnDel"), false);

    const QString hdrs = QStringLiteral("From: a@x\r\nTo: b@y\r\nSubject: s\r\nDate: d\r\n");
    const QString body = QString(4000, QLatin1Char('x')) + QStringLiteral("\r\n");
    {
        // All rows for both mailboxes are inserted inside one transaction and committed together,
        // so seeding costs one commit instead of one per row.
        Transaction t(data.database());
        for (const char *table : {"InMBX", "TrashMBX"}) {
            Statement st(data.database(),
                         QStringLiteral("INSERT INTO ") + QString::fromLatin1(table) +
                             QStringLiteral(" (READ, Hdrs, Msg, HasAttc) VALUES (0, ?1, ?2, 1)"));
            Statement att(
                data.database(),
                QStringLiteral(
                    "INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, 'a.pdf')"));
            // Attachm MSGID i is meant to pair with the i-th row inserted into each table; that
            // holds only while the table starts empty in the fresh temporary store and row IDs
            // count up from 1.
            for (int i = 1; i <= messages; ++i) {
                st.bind(1, hdrs).bind(2, body);
                st.exec();
                // chopped(3) drops the MBX suffix, so InMBX gives In and TrashMBX gives Trash.
                att.bind(1, qint64(i)).bind(2, QString::fromLatin1(table).chopped(3));
                att.exec();
            }
        }
        t.commit();
    }
    std::printf("%d messages each in In and Trash\n", messages);

    YesDialogs dialogs;
    MessageViewer viewer(data, settings);
    MessageOperations ops(data, settings, dialogs);
    data.selectMailbox(QStringLiteral("In"));

    QElapsedTimer timer;
    const int rounds = 20;
    timer.start();
    for (int i = 1; i <= rounds; ++i)
        viewer.show(QStringLiteral("In"), QString::number(messages / 2 + i), 1);
    report("show a message", timer.nsecsElapsed(), rounds);

    MessageSelection s;
    s.window = MessageSelection::Window::Mailbox;
    s.mailbox = QStringLiteral("In");
    s.row = 0;
    s.messageButtonsEnabled = true;
    timer.restart();
    for (int i = 1; i <= rounds; ++i) {
        // Each delete moves a different message, IDs 1 to 20, so Trash then holds messages + 20
        // rows when it is emptied.
        s.id = QString::number(i);
        ops.deleteMessage(s);
    }
    report("delete (move to Trash)", timer.nsecsElapsed(), rounds);

    timer.restart();
    ops.emptyTrash(s);
    report("empty trash", timer.nsecsElapsed(), 1);
    return 0;
}
