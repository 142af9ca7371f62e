/*
 * Measures start-up through an event filter on the whole application. It records the first paint
 * of the start mailbox's message list, then the answer to a posted Shift key, then the end of the
 * listing. After the first key is answered, a 10 ms timer posts further keys while the list fills
 * and keeps the slowest answer. report() prints the figures and quits; each time is in
 * milliseconds, with -1 meaning not yet measured.
 */
#include "StartupFigures.h"

#include "reading/ui/MessageListModel.h"
#include "reading/ui/TInBoxFrm.h"
#include "reading/ui/TMainForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

#include <time.h>

namespace bf
{

StartupFigures::StartupFigures(TMainForm &main, qint64 launchNs)
    : QObject(&main), m_main(main), m_launchNs(launchNs)
{
    qApp->installEventFilter(this);
}

double StartupFigures::sinceLaunch() const
{
    timespec now{};
    // CLOCK_REALTIME matches the wall-clock launch time given on the command line; for example, a
    // difference of 1,500,000 ns gives 1.5 ms.
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    return double(ns - m_launchNs) / 1e6;
}

bool StartupFigures::eventFilter(QObject *watched, QEvent *event)
{
    if (m_shown < 0 && event->type() == QEvent::Paint) {
        // The message list of the start mailbox window.
        if (!m_viewport) {
            if (TInBoxFrm *w = m_main.activeMailboxWindow())
                m_viewport = w->messageList()->viewport();
        }
        if (m_viewport && watched == m_viewport) {
            m_shown = sinceLaunch();
            pressKey();
        }
    } else if (m_keyPosted && event->type() == QEvent::KeyRelease && watched == m_keyTarget) {
        const double now = sinceLaunch();
        m_keyDown = false;
        // The first release sets the key figure and starts waiting for the listing; later releases
        // only update the slowest key, measured from the moment of posting.
        if (m_key < 0) {
            m_key = now;
            QTimer::singleShot(0, this, &StartupFigures::waitForListing);
            // Further keys, one every 10 ms, as long as the list fills.
            auto *keys = new QTimer(this);
            connect(keys, &QTimer::timeout, this, [this, keys] {
                if (m_listed >= 0)
                    keys->stop();
                else if (!m_keyDown)
                    pressKey();
            });
            keys->start(10);
        } else {
            m_slowestKey = std::max(m_slowestKey, now - m_pressedAt);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StartupFigures::pressKey()
{
    m_pressedAt = sinceLaunch();
    m_keyDown = true;
    m_keyTarget = QApplication::focusWidget();
    // With no focus widget, the key goes to the list view that owns the viewport.
    if (!m_keyTarget)
        m_keyTarget = m_viewport->parentWidget();
    // Queued behind whatever the program has queued by now, as a key the
    // user pressed then would be.
    QCoreApplication::postEvent(m_keyTarget,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    QCoreApplication::postEvent(m_keyTarget,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
    m_keyPosted = true;
}

void StartupFigures::waitForListing()
{
    TInBoxFrm *w = m_main.activeMailboxWindow();
    if (w && w->listing()) {
        // Single-shot, so report() runs once when this listing ends; a listing already finished is
        // reported at once.
        connect(w, &TInBoxFrm::listingFinished, this, &StartupFigures::report,
                Qt::SingleShotConnection);
        return;
    }
    report();
}

void StartupFigures::report()
{
    m_listed = sinceLaunch();
    TInBoxFrm *w = m_main.activeMailboxWindow();
    std::printf("startup shown %.1f ms\nstartup key %.1f ms\nstartup listed %.1f ms\n"
                "startup rows %d\nstartup slowest-key %.1f ms\n",
                m_shown, m_key, m_listed, w ? w->model()->rowCount() : -1, m_slowestKey);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace bf
