#pragma once

#include <QWidget>

class QTextBrowser;

namespace bf
{

// The program's help window: the HTML help file in a text browser, opened at
// a topic's anchor. One window serves the whole run; opening a topic raises
// it. A missing help file is said in the window itself.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *parent = nullptr);

    // Opens the shared help window at the topic and returns it. Asked from a
    // (modal) dialog, pass any widget of it as `requester`: the help window
    // then belongs to that dialog's window, so it opens in front of it and
    // takes input while the dialog is open; it closes with the dialog.
    static HelpViewer *showTopic(const QString &helpFile, const QString &topic,
                                 QWidget *requester = nullptr);

    // Shows the help file at the topic's anchor (the file's start for an
    // empty topic). The file may be a ":/" resource path.
    void openTopic(const QString &helpFile, const QString &topic);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

} // namespace bf
