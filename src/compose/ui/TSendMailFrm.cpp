/*
 * Runs one transfer of queued messages in a fixed-size, always-on-top window and shows its
 * progress. The first show posts runTransfer behind a zero timer, so the window appears before the
 * run starts. The run feeds the bars and labels through QueuedSender hooks, and its idle hook
 * processes events so the window stays live. Cancel, Escape and the close box all go through
 * cancelClicked; once the run has ended, the button becomes "Close window".
 */
#include "TSendMailFrm.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "compose/QueuedSender.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace bf
{

TSendMailFrm::TSendMailFrm(QueuedSender &sender, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_sender(sender), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Send mail"));
    setObjectName(QStringLiteral("sendMailWindow"));

    // Both bars run 0 to 100.
    auto *progress = new QGroupBox(QStringLiteral("Trasfer progress:"), this);
    m_message = new QProgressBar(progress);
    m_message->setRange(0, 100);
    m_message->setValue(0);
    m_counter = new QLabel(QStringLiteral("(0 / 0)"), progress);
    m_total = new QProgressBar(progress);
    m_total->setRange(0, 100);
    m_total->setValue(0);
    auto *grid = new QGridLayout(progress);
    grid->addWidget(new QLabel(QStringLiteral("Message progress:"), progress), 0, 0);
    grid->addWidget(m_message, 1, 0);
    grid->addWidget(m_counter, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total progress:"), progress), 2, 0);
    grid->addWidget(m_total, 3, 0, 1, 2);

    m_currentGroup = new QGroupBox(QStringLiteral("Message currently being sent:"), this);
    m_current = new QLabel(QStringLiteral("Untitled1"), m_currentGroup);
    m_current->setAlignment(Qt::AlignCenter);
    auto *currentLayout = new QVBoxLayout(m_currentGroup);
    currentLayout->addWidget(m_current);

    m_cancel = new QPushButton(QStringLiteral("Cancel transfer"), this);
    connect(m_cancel, &QPushButton::clicked, this, &TSendMailFrm::cancelClicked);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(progress);
    layout->addWidget(m_currentGroup);
    layout->addWidget(m_cancel, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // adjustSize fixes the size first, so the window is centred on its real size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

QString TSendMailFrm::cancelQuestionText()
{
    return QStringLiteral("Are you sure you want to cancel the transfer?");
}

void TSendMailFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Boxes shown during the run give the focus back without starting it again.
    if (!m_started)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                runTransfer();
        });
}

// m_started stops a second run. m_running is true only while the sender works. The hooks are
// cleared afterwards so the sender no longer writes into this window. An Error counts as one
// failure. The window closes itself only when something was sent, the run was cancelled, or a
// close was asked for. For example, with 0 sent and no cancel, it stays open showing the done
// text.
void TSendMailFrm::runTransfer()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QueuedSender::Hooks hooks;
    hooks.counter = [this](const QString &text) { m_counter->setText(text); };
    hooks.messageProgress = [this](int value) { m_message->setValue(value); };
    hooks.totalProgress = [this](int value) { m_total->setValue(value); };
    hooks.current = [this](const QString &subject) { m_current->setText(subject); };
    hooks.idle = [] { QCoreApplication::processEvents(); };
    m_sender.setHooks(hooks);
    QueuedSender::Summary summary;
    try {
        summary = m_sender.run();
    } catch (const Error &e) {
        // A store that cannot be read: the run ends with errors.
        m_dialogs.error(e.message());
        summary.failures = 1;
    }
    m_sender.setHooks({});
    m_current->setText(QueuedSender::doneText(summary.failures > 0));
    m_currentGroup->setTitle(QString());
    m_cancel->setText(QStringLiteral("Close window"));
    QApplication::restoreOverrideCursor();
    m_total->setValue(100);
    m_running = false;
    if (summary.sent > 0 || summary.cancelled || m_closeWhenDone)
        accept();
}

void TSendMailFrm::cancelClicked()
{
    // The button text marks a finished run; then the button only closes.
    if (m_cancel->text() == QStringLiteral("Close window")) {
        accept();
        return;
    }
    if (!m_dialogs.question(cancelQuestionText()))
        return;
    // During a run the window stays open until run() returns. QDialog::reject is called directly,
    // because this class's own reject comes back here.
    m_sender.cancel();
    if (m_running)
        m_closeWhenDone = true; // the message in flight is finished first
    else
        QDialog::reject();
}

void TSendMailFrm::reject()
{
    // Escape and the window's close button act as the button does: the run
    // is never torn down under the message being sent.
    cancelClicked();
}

} // namespace bf
