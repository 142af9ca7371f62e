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

    // Opens the shared help window at the topic and returns it.
    static HelpViewer *showTopic(const QString &helpFile, const QString &topic);

    // Shows the help file at the topic's anchor (the file's start for an
    // empty topic).
    void openTopic(const QString &helpFile, const QString &topic);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

} // namespace bf
