// Brightfern Mail: program entry. The program's folder is the folder of this
// executable; the store, the settings file and the attachments live there.
#include "common/Dialogs.h"
#include "common/ui/WidgetDialogs.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TMainForm.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(bf::applicationTitle());

    bf::WidgetDialogs dialogs;
    const std::unique_ptr<bf::ProgramSession> session =
        bf::ProgramSession::start(QCoreApplication::applicationDirPath(), dialogs);
    if (!session)
        return 1;
    dialogs.setParent(&session->mainForm());
    session->mainForm().showMaximized();
    return app.exec();
}
