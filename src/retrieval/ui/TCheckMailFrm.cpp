/*
 * Shows the check-mail dialog. It lists the message headers found on the server, lets the user
 * tick which ones to fetch, then downloads and deletes them as the two transfer rules say. A
 * RetrievalRun does the protocol work and reports through hooks for status lines, beeps and row
 * changes, which fill the list and the status pane. The socket's idle hook runs the event loop
 * during network waits, so Cancel can arrive while a command is still on the stack. For that
 * reason cancelling is staged through m_cancelRequested, m_busy, m_downloading and m_closing, and
 * finishCancel closes the dialog once the run has unwound.
 */
#include "TCheckMailFrm.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "common/ui/WidgetDialogs.h"
#include "protocols/SocketConnection.h"
#include "retrieval/MailSource.h"
#include "retrieval/TransferRule.h"
#include "retrieval/ui/CheckMailHost.h"
#include "settings/AccountList.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

namespace
{

// Column order of the header list; FromColumn also holds the tick box and, under Qt::UserRole, the
// message number.
enum Column { FromColumn, SubjectColumn, SentAtColumn, SizeColumn };
constexpr int SizeWidth = 62;
// Width taken from the Size column once the list is long enough to need a vertical scroll bar.
constexpr int ScrollBarRoom = 17;

} // namespace

// The dialogs of the run, silent once the user has cancelled: the messages
// that the cut connection brings about are not news to anyone.
class TCheckMailFrm::QuietDialogs : public Dialogs
{
public:
    // Keeps a reference to the dialog's m_cancelRequested, so it goes silent as soon as that flag
    // is set, without being told.
    QuietDialogs(Dialogs &real, const bool &quiet) : m_real(real), m_quiet(quiet) {}
    Button message(const QString &text, const QString &caption, Icon icon, Buttons buttons) override
    {
        // Answers without asking: Ok when the buttons include Ok, otherwise No, as if the user
        // declined.
        if (m_quiet)
            return (buttons & Ok) ? Ok : No;
        return m_real.message(text, caption, icon, buttons);
    }
    std::optional<QString> prompt(const QString &text, const QString &caption,
                                  const QString &initial, bool password) override
    {
        return m_quiet ? std::nullopt : m_real.prompt(text, caption, initial, password);
    }
    // The file choosers pass straight through even when quiet; only messages, prompts,
    // certificates and passwords are silenced.
    QString openFile(const QString &c, const QString &f, const QString &x) override
    {
        return m_real.openFile(c, f, x);
    }
    QStringList openFiles(const QString &c, const QString &f, const QString &x) override
    {
        return m_real.openFiles(c, f, x);
    }
    QString saveFile(const QString &c, const QString &s, const QString &x) override
    {
        return m_real.saveFile(c, s, x);
    }
    QString chooseFolder(const QString &c, const QString &f) override
    {
        return m_real.chooseFolder(c, f);
    }
    bool acceptCertificate(const ServerCertificate &certificate) override
    {
        // A quiet run refuses every certificate rather than accepting one the user never saw.
        return !m_quiet && m_real.acceptCertificate(certificate);
    }
    std::optional<QString> enterPassword(const QString &information) override
    {
        return m_quiet ? std::nullopt : m_real.enterPassword(information);
    }

private:
    Dialogs &m_real;
    const bool &m_quiet;
};

TCheckMailFrm::TCheckMailFrm(int account, std::unique_ptr<MailSource> source,
                             SocketConnection *socket, TDataForm &data, Settings &settings,
                             Dialogs &dialogs, CheckMailHost &host, QWidget *parent)
    : QDialog(parent), m_account(account), m_source(std::move(source)), m_socket(socket),
      m_data(data), m_settings(settings), m_dialogs(dialogs),
      m_quiet(std::make_unique<QuietDialogs>(dialogs, m_cancelRequested)), m_host(host)
{
    // The caption reads the account record once more, apart from startCheckMail's copy.
    setWindowTitle(caption(settings, account));

    auto *headers = new QGroupBox(QStringLiteral("Headers found on server:"), this);
    m_list = new QTreeWidget(headers);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("From"), QStringLiteral("Subject"),
                             QStringLiteral("Sent at"), QStringLiteral("Size")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(FromColumn, 140);
    m_list->setColumnWidth(SubjectColumn, 120);
    m_list->setColumnWidth(SentAtColumn, 115);
    m_list->setColumnWidth(SizeColumn, SizeWidth);
    // The minimum width is the four column widths plus 24 pixels: 140 + 120 + 115 + 62 + 24 = 461.
    m_list->setMinimumSize(140 + 120 + 115 + SizeWidth + 24, 150);
    (new QVBoxLayout(headers))->addWidget(m_list);

    auto *behaviour = new QGroupBox(QStringLiteral("Behavior for items above:"), this);
    auto *grid = new QGridLayout(behaviour);
    grid->addWidget(new QLabel(QStringLiteral("The behavior according to the settings in the "
                                              "Edit->Options dialogbox are as follows:"),
                               behaviour),
                    0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Checked items:"), behaviour), 1, 0);
    // Placeholder text; updateBehaviourTexts replaces both labels later in this constructor.
    m_checkedText =
        new QLabel(QStringLiteral("Trasfer to inbox and delete from server"), behaviour);
    grid->addWidget(m_checkedText, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Unchecked items:"), behaviour), 2, 0);
    m_uncheckedText = new QLabel(QStringLiteral("Do not download - delete from server"), behaviour);
    grid->addWidget(m_uncheckedText, 2, 1);
    m_changeBehavior = new QPushButton(QStringLiteral("Change behavior.."), behaviour);
    grid->addWidget(m_changeBehavior, 3, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    auto *statusGroup = new QGroupBox(QStringLiteral("Status:"), this);
    m_status = new QPlainTextEdit(statusGroup);
    m_status->setReadOnly(true);
    m_status->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    m_status->setFont(fixed);
    m_status->setFixedHeight(100);
    (new QVBoxLayout(statusGroup))->addWidget(m_status);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_get = new QPushButton(QStringLiteral("Get / Delete eMail(s)"), this);
    // Get stays disabled until listHeaders reports Listed; getAndDelete disables it again for
    // good.
    m_get->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_get);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headers);
    layout->addWidget(behaviour);
    layout->addWidget(statusGroup);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    // Cancel goes through the overridden reject, as Escape and closing the window also do.
    connect(m_cancel, &QPushButton::clicked, this, &TCheckMailFrm::reject);
    connect(m_get, &QPushButton::clicked, this, &TCheckMailFrm::getAndDelete);
    connect(m_changeBehavior, &QPushButton::clicked, this, &TCheckMailFrm::changeBehavior);

    RetrievalRun::Hooks hooks;
    hooks.status = [this](const QString &line) { addStatus(line); };
    hooks.beep = [] { QApplication::beep(); };
    hooks.rowChanged = [this](int index) { rowChanged(index); };
    // The run gets the quiet dialogs, so its messages stop once Cancel is pressed; the hooks
    // capture this dialog.
    m_run = std::make_unique<RetrievalRun>(*m_source, data, settings, *m_quiet, hooks);
    // m_socket may be null; the handlers set here capture this and are removed again in the
    // destructor.
    if (m_socket) {
        m_socket->setStatusHandler([this](const QString &line) { addStatus(line); });
        // Processing events during network waits keeps the dialog painted and lets a Cancel click
        // reach reject while a command runs.
        m_socket->setIdleHook([] { QCoreApplication::processEvents(); });
    }

    updateBehaviourTexts();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // Listing starts from the event loop one second later, not inside the constructor.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TCheckMailFrm::retrieveHeaders);
    m_timer->start();

    // adjustSize first gives rect() the fixed layout's size, so the dialog centres on the primary
    // screen's free area.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

TCheckMailFrm::~TCheckMailFrm()
{
    // Clears the handlers that capture this, so the socket cannot call into a destroyed dialog.
    if (m_socket) {
        m_socket->setIdleHook({});
        m_socket->setStatusHandler({});
    }
}

QString TCheckMailFrm::caption(Settings &settings, int account)
{
    // The account is named, so that the user sees whose mail is checked.
    const AccountRecord record = AccountList(settings).read(account);
    // The label comes first. When it is blank and a server is set, the name becomes "user on
    // server"; with neither, the bare title is used.
    QString name = record.label().trimmed();
    if (name.isEmpty() && !record.incomingServer.trimmed().isEmpty())
        name = record.userName + QStringLiteral(" on ") + record.incomingServer;
    if (name.isEmpty())
        return QStringLiteral("Check Mail");
    return QStringLiteral("Check Mail - ") + name;
}

QStringList TCheckMailFrm::rowTexts(const HeaderRow &row)
{
    QString sentAt;
    // An invalid date leaves the Sent at cell empty.
    if (row.date.isValid()) {
        const QDateTime local = row.date.toLocalTime();
        const QLocale locale = QLocale::system();
        // The long time format without the time zone, as the program always showed it.
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        // Every 't' is removed, which drops the time-zone field; for example "HH:mm:ss t" becomes
        // "HH:mm:ss " and is then trimmed.
        timeFormat.remove(QLatin1Char('t'));
        sentAt = locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 local.time().toString(timeFormat.trimmed());
    }
    return {row.from, row.subject, sentAt, HeaderRow::sizeText(row.size)};
}

void TCheckMailFrm::rowChanged(int index)
{
    const HeaderRow &row = m_run->rows().at(index);
    // An index at or past the item count is a new row: it is appended, ticked by default and
    // carries its message number. A lower index only updates its Size text.
    if (index >= m_list->topLevelItemCount()) {
        m_list->viewport()->repaint();
        auto *item = new QTreeWidgetItem(m_list, rowTexts(row));
        item->setCheckState(FromColumn, Qt::Checked);
        item->setData(FromColumn, Qt::UserRole, row.number);
        // At message number 6 the Size column gives up room for the scroll bar: 62 - 17 = 45
        // pixels.
        if (row.number == 6) // room for the vertical scroll bar
            m_list->setColumnWidth(SizeColumn, SizeWidth - ScrollBarRoom);
    } else {
        m_list->topLevelItem(index)->setText(SizeColumn, HeaderRow::sizeText(row.size));
    }
}

void TCheckMailFrm::addStatus(const QString &line)
{
    // The status lines arrive while a command runs, so repaint draws them at once instead of
    // waiting for the event loop.
    m_status->appendPlainText(line);
    m_status->moveCursor(QTextCursor::End);
    m_status->ensureCursorVisible();
    m_status->repaint();
}

void TCheckMailFrm::updateBehaviourTexts()
{
    m_checkedText->setText(TransferRule::checkedItems(m_settings).behaviourText());
    m_uncheckedText->setText(TransferRule::uncheckedItems(m_settings).behaviourText());
}

// Each setBusy(true) pushes a wait cursor and each false pops one, so callers check m_busy before
// clearing to keep the pairs matched.
void TCheckMailFrm::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TCheckMailFrm::retrieveHeaders()
{
    m_timer->stop();
    setBusy(true);
    // Errors that leave the lambda go to runCommand with the unsilenced dialogs; an error after
    // Cancel is swallowed, since the cut connection caused it.
    runCommand(m_dialogs, [this] {
        try {
            switch (m_run->listHeaders()) {
            case RetrievalRun::Listing::Listed:
                m_get->setEnabled(true);
                break;
            case RetrievalRun::Listing::NoMessages:
            // Nothing more can be done, so Cancel becomes Close; SelectRefused leaves both buttons
            // as they are.
            case RetrievalRun::Listing::ConnectFailed:
                m_cancel->setText(QStringLiteral("Close"));
                break;
            case RetrievalRun::Listing::SelectRefused:
                break;
            }
        } catch (...) {
            // The wait cursor is dropped before rethrowing, so it is gone while the error is
            // reported.
            setBusy(false);
            if (m_cancelRequested)
                return;
            throw;
        }
    });
    // Skipped when the catch has already cleared busy, which keeps the override cursor stack
    // balanced.
    if (m_busy)
        setBusy(false);
    // A Cancel pressed during listing takes effect here, after the run has unwound.
    finishCancel();
}

void TCheckMailFrm::getAndDelete()
{
    // Stops a second run, including one re-entered through processEvents while a command is under
    // way.
    if (m_busy || !m_get->isEnabled())
        return;
    m_get->setEnabled(false); // one run per dialog
    setBusy(true);
    // Remembered before the run so that the same mailbox can be shown again afterwards.
    const std::optional<QString> shown = m_host.activeMailbox();
    // Copies each tick into the run's rows by position, stopping at the shorter of the list and
    // the rows.
    for (int i = 0; i < m_list->topLevelItemCount() && i < m_run->rows().size(); ++i)
        m_run->rows()[i].ticked = m_list->topLevelItem(i)->checkState(FromColumn) == Qt::Checked;
    bool completed = false;
    // m_downloading lets reject end the run gently on a first Cancel instead of cutting the
    // connection.
    m_downloading = true;
    runCommand(m_dialogs, [&] {
        try {
            m_run->getAndDelete();
            completed = true;
        } catch (...) {
            setBusy(false);
            if (m_cancelRequested)
                return;
            throw;
        }
    });
    m_downloading = false;
    if (completed) {
        // The listed messages have been handled, so the list is emptied and the dialog can only be
        // closed.
        m_list->clear();
        m_cancel->setText(QStringLiteral("Close"));
        const QString checkedTarget =
            m_settings.readString(QStringLiteral("CITransferToMailBox"),
                                  QStringLiteral("MailBoxName"), QStringLiteral("In"));
        const QString uncheckedTarget = m_settings.readString(
            QStringLiteral("UCITransferToMailBox"), QStringLiteral("MailBoxName"), QString());
        // The shown mailbox window is listed again only when it is one of the two targets that may
        // have received messages.
        if (m_host.hasChildWindows() && shown &&
            (*shown == checkedTarget || *shown == uncheckedTarget))
            m_host.updateMailboxIndex();
    }
    if (m_busy)
        setBusy(false);
    // Storing switched the shared mailbox table to the target mailbox.
    if (shown)
        m_host.selectMailbox(*shown);
    finishCancel();
}

void TCheckMailFrm::changeBehavior()
{
    // The Options dialog opens modally over this one; the texts are read again afterwards so the
    // new rules show at once.
    m_host.changeBehavior(this);
    updateBehaviourTexts();
}

void TCheckMailFrm::reject()
{
    // reject can be reached from inside processEvents while a run is on the stack, hence three
    // cases: a gentle stop, an immediate abort, or a plain close when nothing runs.
    if (m_busy && m_downloading && !m_cancelRequested) {
        // The first Cancel during a download: the message under way is
        // finished, no further one is asked for, the replies still on their
        // way are read and QUIT (LOGOUT) is sent, so that what was stored is
        // deleted on the server as the rules say. Only a server that stays
        // silent for a few seconds is cut off. The dialog closes when the
        // run has ended.
        m_cancelRequested = true;
        m_run->requestStop();
        if (m_socket)
            m_socket->cancelAfterSilence(CancelSilenceMilliseconds);
        return;
    }
    if (m_busy || m_closing) {
        // A second Cancel, Cancel while connecting or listing, or while the
        // QUIT / LOGOUT of an earlier press waits for a silent server: the
        // run is still on the stack, so cut the connection at once and let
        // it unwind; the dialog closes when it has.
        m_cancelRequested = true;
        if (m_socket)
            m_socket->abort();
        return;
    }
    // With nothing running, the pending listing timer is stopped and the session closed; m_closing
    // makes a Cancel during close abort the connection.
    m_timer->stop();
    m_closing = true;
    m_run->close();
    m_closing = false;
    // A Cancel pressed during close may have set the flag; it is cleared once the close is over.
    m_cancelRequested = false;
    QDialog::reject();
}

// Runs after each command. It does nothing unless Cancel came while the command was on the stack,
// and in that case it closes the session and then the dialog.
void TCheckMailFrm::finishCancel()
{
    if (!m_cancelRequested)
        return;
    m_closing = true;
    m_run->close();
    m_closing = false;
    m_cancelRequested = false;
    QDialog::reject();
}

} // namespace bf
