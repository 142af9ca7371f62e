#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace bf
{

class TMainForm;

// Start-up figures for bench/startup.sh, asked for by the hidden option
// --bench-startup=NS (NS: the wall clock in nanoseconds when the program was
// launched). Prints, in milliseconds since the launch:
//
//   shown   the message list is first painted;
//   key     a key pressed at that moment has been answered (the key goes to
//           the window with the focus: a Shift press and release, which
//           changes nothing);
//   listed  the start mailbox's list holds every row;
//   slowest-key  the longest a key waited for its answer while the list
//           filled (a key is pressed every 10 ms once the last was answered);
//
// and ends the program.
class StartupFigures : public QObject
{
    Q_OBJECT
public:
    StartupFigures(TMainForm &main, qint64 launchNs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double sinceLaunch() const;
    void pressKey();
    void waitForListing();
    void report();

    TMainForm &m_main;
    qint64 m_launchNs;
    QPointer<QWidget> m_viewport;
    QPointer<QWidget> m_keyTarget;
    bool m_keyPosted = false;
    double m_shown = -1;
    double m_key = -1;
    double m_listed = -1;
    double m_pressedAt = 0;
    double m_slowestKey = 0;
    bool m_keyDown = false;
};

} // namespace bf
