/*
 * Keeps one help window for the run in a static guarded pointer and shows HTML help pages in it.
 * showTopic creates the window when needed and moves it under the asking dialog's window. It then
 * loads the topic and brings the window forward. openTopic turns a path and topic into a URL with
 * an anchor.
 */
#include "HelpViewer.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace bf
{

// Qt::Window keeps it a separate top-level window even when it has a parent.
HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Brightfern mail help"));
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(560, 480);
}

HelpViewer *HelpViewer::showTopic(const QString &helpFile, const QString &topic,
                                  QWidget *requester)
{
    // The QPointer turns null when the window is deleted, for instance with a dialog that owned
    // it, and a new one is made.
    static QPointer<HelpViewer> shared;
    if (!shared) {
        shared = new HelpViewer;
        shared->setAttribute(Qt::WA_DeleteOnClose, false);
        shared->setAttribute(Qt::WA_QuitOnClose, false);
    }
    // A modal dialog blocks every window but its own children: a help window
    // of its own stays usable, and the window system keeps it in front.
    QWidget *owner = requester ? requester->window() : nullptr;
    // A request from inside the help window itself keeps its current owner.
    if (owner == shared)
        owner = shared->parentWidget();
    if (shared->parentWidget() != owner) {
        const QRect geometry = shared->geometry();
        // Reparenting hides the window and can reset its position, so a place the user chose is
        // restored afterwards.
        const bool placed = shared->testAttribute(Qt::WA_Moved);
        shared->hide();
        shared->setParent(owner, Qt::Window);
        if (placed)
            shared->setGeometry(geometry);
    }
    shared->openTopic(helpFile, topic);
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}

void HelpViewer::openTopic(const QString &helpFile, const QString &topic)
{
    if (!QFileInfo::exists(helpFile)) {
        m_browser->setPlainText(QStringLiteral("The help file %1 is missing.").arg(helpFile));
        return;
    }
    // A resource path such as ":/help.html" becomes "qrc:/help.html"; any other path becomes an
    // absolute file URL.
    QUrl url = helpFile.startsWith(QLatin1String(":/"))
                   ? QUrl(QStringLiteral("qrc") + helpFile)
                   : QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    if (!topic.isEmpty())
        url.setFragment(topic);
    m_browser->setSource(url);
    // setSource does not scroll when the same file is already shown.
    if (!topic.isEmpty())
        m_browser->scrollToAnchor(topic);
}

} // namespace bf
