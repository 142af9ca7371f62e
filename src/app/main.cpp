// Brightfern Mail: program entry.
//
//     bfmail [--dir DIR] [mailto:...]
//
// The program folder (store, settings file, attachments) is DIR when given,
// otherwise the executable's folder when it is writable, otherwise the
// user's data folder (see ProgramFolder). A mailto link opens a new message.
#include "common/Dialogs.h"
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(bf::applicationTitle());
    QApplication::setDesktopFileName(QStringLiteral("brightfern-mail"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brightfern-mail")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brightfern Mail, a mail client."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dir"),
                      QStringLiteral("Keeps the store, settings and attachments in DIR."),
                      QStringLiteral("DIR")});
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
    const std::unique_ptr<bf::ProgramSession> session =
        bf::ProgramSession::start(folder, dialogs);
    if (!session)
        return 1;
    dialogs.setParent(&session->mainForm());
    session->mainForm().showMaximized();

    const QStringList links = parser.positionalArguments();
    if (!links.isEmpty()) {
        // Once the main window is up, so that the composer opens above it.
        const QString link = links.first();
        QTimer::singleShot(0, &session->mainForm(),
                           [&session, link] { bf::openMailtoLink(session->mainForm(), link); });
    }
    return app.exec();
}
