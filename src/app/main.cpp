// Brightfern Mail: program entry.
//
//     bfmail [--dir DIR] [mailto:...]
//
// The program folder (store, settings file, attachments) is DIR when given,
// otherwise the executable's folder when it is writable, otherwise the
// user's data folder (see ProgramFolder). A mailto link opens a new message.
#include "app/StartupFigures.h"
#include "common/Dialogs.h"
#include "common/MemoryArenas.h"
#include "common/ui/IconTheme.h"
#include "common/ui/SingleInstance.h"
#include "common/ui/WidgetDialogs.h"
#include "compose/ui/MailtoCommand.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TMainForm.h"
#include "settings/ProgramFolder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

int main(int argc, char **argv)
{
    bf::shareOneMemoryArena();
    bf::giveLargeBlocksBack();
    QApplication app(argc, argv);
    QApplication::setApplicationName(bf::applicationTitle());
    QApplication::setDesktopFileName(QStringLiteral("brightfern-mail"));
    bf::useFallbackIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brightfern-mail")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brightfern Mail, a mail client."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dir"),
                      QStringLiteral("Keeps the store, settings and attachments in DIR."),
                      QStringLiteral("DIR")});
    // For bench/startup.sh only: prints the start-up figures and ends.
    QCommandLineOption bench(QStringLiteral("bench-startup"),
                             QStringLiteral("Prints the start-up times and ends."),
                             QStringLiteral("NS"));
    bench.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(bench);
    parser.addPositionalArgument(QStringLiteral("mailto"),
                                 QStringLiteral("A mailto: link to write a message to."),
                                 QStringLiteral("[mailto:...]"));
    parser.process(app);

    bf::WidgetDialogs dialogs;
    QString folder;
    QString error;
    if (!bf::ProgramFolder::prepare(parser.value(QStringLiteral("dir")), folder, error)) {
        dialogs.message(error, bf::applicationTitle(), bf::Dialogs::Icon::Error, bf::Dialogs::Ok);
        return 1;
    }
    const QStringList links = parser.positionalArguments();
    const QString link = links.isEmpty() ? QString() : links.first();

    // A program already running on this folder gets the link (or is
    // raised), and this one ends without opening the store.
    bf::SingleInstance instance(folder);
    switch (instance.start(link, error)) {
    case bf::SingleInstance::Start::HandedOver:
        return 0;
    case bf::SingleInstance::Start::Failed:
        dialogs.message(error, bf::applicationTitle(), bf::Dialogs::Icon::Error, bf::Dialogs::Ok);
        return 1;
    case bf::SingleInstance::Start::First:
        break;
    }

    const std::unique_ptr<bf::ProgramSession> session = bf::ProgramSession::start(folder, dialogs);
    if (!session)
        return 1;
    bf::TMainForm &main = session->mainForm();
    dialogs.setParent(&main);
    if (parser.isSet(bench))
        new bf::StartupFigures(main, parser.value(bench).toLongLong());
    main.showMaximized();

    // Links come after the main window is up (and, from a second program,
    // outside the socket's handler), so that the composer opens above it.
    auto take = [&main](const QString &message) {
        QTimer::singleShot(0, &main, [&main, message] {
            if (message.isEmpty()) {
                main.setWindowState((main.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
                main.raise();
                main.activateWindow();
            } else {
                bf::openMailtoLink(main, message);
            }
        });
    };
    QObject::connect(&instance, &bf::SingleInstance::received, &main, take);
    if (!link.isEmpty())
        take(link);
    return app.exec();
}
