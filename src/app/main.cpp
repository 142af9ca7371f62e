// Brightfern Mail: program entry. The program's folder is the folder of this
// executable; the store, the settings file and the attachments live there.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brightfern mail"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Brightfern mail"));
    w.show();
    return app.exec();
}
