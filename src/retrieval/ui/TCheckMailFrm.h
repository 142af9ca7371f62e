#pragma once

#include "retrieval/RetrievalRun.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace bf
{

class CheckMailHost;
class Dialogs;
class MailSource;
class Settings;
class SocketConnection;
class TDataForm;

// The check-mail dialog of one account: it connects to the account's POP3 or
// IMAP4 server, lists the header of every waiting message with a tick box,
// shows what the transfer rules will do with ticked and unticked items, and
// on "Get / Delete eMail(s)" downloads, stores and deletes them. The network
// work starts from a one-second timer, so that the dialog is on screen first;
// while it waits for the network, window events keep running (the socket's
// idle hook), so the dialog repaints and Cancel can be pressed. Cancel during
// the download stops it after the message under way and ends the session with
// QUIT (LOGOUT), so what was stored is deleted on the server as the rules say;
// the connection is cut only when the server stays silent for
// CancelSilenceMilliseconds, or at a second Cancel. Cancel while connecting
// or listing cuts the connection at once. The caption names the account.
class TCheckMailFrm : public QDialog
{
    Q_OBJECT
public:
    // How long a cancelled download waits for a silent server.
    static constexpr int CancelSilenceMilliseconds = 3000;

    // socket may be null (tests); it is the connection under source, which
    // Cancel aborts and whose idle hook the dialog sets.
    TCheckMailFrm(int account, std::unique_ptr<MailSource> source, SocketConnection *socket,
                  TDataForm &data, Settings &settings, Dialogs &dialogs, CheckMailHost &host,
                  QWidget *parent = nullptr);
    ~TCheckMailFrm() override;

    int account() const { return m_account; }
    RetrievalRun &run() { return *m_run; }

    QTreeWidget *headerList() const { return m_list; }
    QLabel *checkedText() const { return m_checkedText; }
    QLabel *uncheckedText() const { return m_uncheckedText; }
    QPushButton *changeBehaviorButton() const { return m_changeBehavior; }
    QPlainTextEdit *statusBox() const { return m_status; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *getButton() const { return m_get; }
    QTimer *startTimer() const { return m_timer; }

    // The "From", "Subject", "Sent at" and "Size" texts of a header row.
    static QStringList rowTexts(const HeaderRow &row);
    // "Check Mail - " and the account's label (or its user and server when
    // it has none); "Check Mail" for an account with neither.
    static QString caption(Settings &settings, int account);

public slots:
    // The timer's work: connect, log in and list the headers.
    void retrieveHeaders();
    // "Get / Delete eMail(s)".
    void getAndDelete();
    // "Change behavior..": the Options dialog on its second page, then both
    // behaviour texts anew.
    void changeBehavior();
    // Adds a line to the status box and shows it at once.
    void addStatus(const QString &line);
    // Computes the two behaviour texts from the settings file.
    void updateBehaviourTexts();

    // Cancel, Close and the close box: closes the connection and the dialog.
    void reject() override;

private:
    class QuietDialogs;

    void rowChanged(int index);
    void setBusy(bool busy);
    void finishCancel();

    int m_account;
    std::unique_ptr<MailSource> m_source;
    SocketConnection *m_socket;
    TDataForm &m_data;
    Settings &m_settings;
    Dialogs &m_dialogs;
    std::unique_ptr<QuietDialogs> m_quiet;
    CheckMailHost &m_host;
    std::unique_ptr<RetrievalRun> m_run;

    QTreeWidget *m_list;
    QLabel *m_checkedText;
    QLabel *m_uncheckedText;
    QPushButton *m_changeBehavior;
    QPlainTextEdit *m_status;
    QPushButton *m_cancel;
    QPushButton *m_get;
    QTimer *m_timer;

    bool m_busy = false;
    bool m_cancelRequested = false;
    bool m_closing = false;     // closing the connection on Cancel / Close
    bool m_downloading = false; // "Get / Delete eMail(s)" is running
};

} // namespace bf
