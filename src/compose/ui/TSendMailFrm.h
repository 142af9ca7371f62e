#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace bf
{

class Dialogs;
class QueuedSender;

// "Send mail": the progress of a Send queued run. The run starts once the
// dialog is shown; while a message is on the wire window events keep
// running, so the dialog repaints and "Cancel transfer" answers. Cancelling
// finishes the message in flight and sends no more; the dialog closes when
// the run has ended.
class TSendMailFrm : public QDialog
{
    Q_OBJECT
public:
    TSendMailFrm(QueuedSender &sender, Dialogs &dialogs, QWidget *parent = nullptr);

    // The run (started by showing the dialog; tests call it directly). It
    // runs once; later calls do nothing.
    void runTransfer();
    bool isRunning() const { return m_running; }

    QLabel *counterLabel() const { return m_counter; }
    QLabel *currentLabel() const { return m_current; }
    QGroupBox *currentGroup() const { return m_currentGroup; }
    QPushButton *cancelButton() const { return m_cancel; }
    QProgressBar *messageProgress() const { return m_message; }
    QProgressBar *totalProgress() const { return m_total; }

    static QString cancelQuestionText();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cancelClicked();

    QueuedSender &m_sender;
    Dialogs &m_dialogs;
    QLabel *m_counter;
    QLabel *m_current;
    QGroupBox *m_currentGroup;
    QProgressBar *m_message;
    QProgressBar *m_total;
    QPushButton *m_cancel;
    bool m_started = false;
    bool m_running = false;
    bool m_closeWhenDone = false;
};

} // namespace bf
