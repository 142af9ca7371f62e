#pragma once

#include "compose/ComposedMessage.h"
#include "compose/ui/ComposerEnvironment.h"
#include "reading/MessagePrintJob.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

namespace bf
{

class ComposerEditor;
class ComposerSending;

// The composer: one outgoing message with its sender account, recipients,
// subject, body and attachments, saved to Draft or Queued, or sent at once.
//
// New-message mode (the main window's "New"): after a successful save or
// send the fields are emptied and the window stays open for another message.
// One-shot mode (the default; reply, forward, edit): the window closes after
// a successful save or send, with the result Accepted when the message was
// queued, or sent and its copy filed in Sent, and Rejected otherwise.
//
// Openers fill it with fill() before showing it. The body editor is a
// QPlainTextEdit (bodyEditor()), for the spell checker and printing.
class TNewMessageFrm : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { NewMessage, OneShot };

    // What an opener puts into the fields (reply, forward, edit).
    struct Fields {
        int fromIndex = 0; // entry of the From list: account fromIndex + 1
        QString to;
        QString cc;
        QString bcc;
        QString subject;
        QString body;
        QStringList attachments; // full paths or bare names in the attachments folder
    };

    explicit TNewMessageFrm(ComposerEnvironment environment, QWidget *parent = nullptr);
    ~TNewMessageFrm() override;

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }

    // Fills every field. A non-empty attachment list enables "Edit
    // attachment list.."; cc and Bcc values stay hidden until "More headers".
    void fill(const Fields &fields);
    Fields fields() const;
    // The message as it would be saved or sent now.
    ComposedMessage message() const;
    // What Print and Print preview print: the body with the From text,
    // the subject and the time in the header.
    MessagePrintJob printJob() const;

    const ComposerEnvironment &environment() const { return m_env; }

    // The controls, for openers, plug-ins and tests.
    QComboBox *fromList() const { return m_from; }
    QLineEdit *toField() const { return m_to; }
    QLineEdit *ccField() const { return m_cc; }
    QLineEdit *bccField() const { return m_bcc; }
    QLineEdit *subjectField() const { return m_subject; }
    ComposerEditor *bodyEditor() const { return m_body; }
    QLabel *attachmentCountLabel() const { return m_count; }
    QPushButton *editAttachmentsButton() const { return m_editAttachments; }
    QPushButton *moreHeadersButton() const { return m_more; }
    QPushButton *lessHeadersButton() const { return m_less; }
    QToolButton *accountsButton() const { return m_accounts; }
    QToolButton *addressBookButton(QLineEdit *field) const;
    QStatusBar *statusBar() const { return m_status; }
    QLabel *caretPanel() const { return m_caretPanel; }
    QLabel *modePanel() const { return m_modePanel; }
    bool headersShown() const;
    // A toolbar or menu action by its object name ("queueButton", "fileSendNow", ...).
    QAction *action(const QString &objectName) const;
    const QStringList &attachments() const { return m_attachments; }
    bool isSending() const;

    // The commands of the tool bar and the menus.
    void saveAsDraft();
    void queue();
    void sendNow();
    void attach();
    void editAttachmentList();
    void insertTextFile();
    void moreHeaders();
    void lessHeaders();
    void pickRecipients(QLineEdit *field);
    void editAccounts();
    void print();
    void printPreview();
    void printSetup();
    void spellCheck();
    void cancelMessage();

    // Fills the From list from the account sections (first entry selected).
    void rebuildFromList();
    // Applies ApplicationOpt/WordWrapLines (default on): wrapping, gutter
    // and status bar.
    void applyWordWrap();
    // Empties Subject, To, cc, Bcc, the attachments and the body (the From
    // choice stays) and puts the focus on To.
    void clearMessage();

    // Closes with this result; while a message is being sent, the window
    // closes once the send is over.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    QWidget *buildHeader();
    void setAttachments(const QStringList &attachments);
    void updateCaretPanel();
    // The required-fields check with its box; true when the fields are filled.
    bool requiredFieldsFilled();
    void saveTo(const QString &mailbox, const QString &failureText, const QString &doneText,
                int oneShotResult);
    void notAvailable(const QString &feature);
    void showMessage(const QString &text, const QString &caption);
    std::optional<QString> shownMailbox() const;
    void setSendingState(bool sending);

    ComposerEnvironment m_env;
    Mode m_mode = Mode::OneShot;
    QStringList m_attachments;
    ComposerSending *m_sending = nullptr;
    bool m_shownOnce = false;
    bool m_attachmentsEdited = false; // "Edit attachment list.." enabled with no entries
    std::optional<int> m_closeRequested;

    QComboBox *m_from = nullptr;
    QToolButton *m_accounts = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_cc = nullptr;
    QLineEdit *m_bcc = nullptr;
    QLineEdit *m_subject = nullptr;
    QToolButton *m_toBook = nullptr;
    QToolButton *m_ccBook = nullptr;
    QToolButton *m_bccBook = nullptr;
    QList<QWidget *> m_ccBccRow;
    QPushButton *m_more = nullptr;
    QPushButton *m_less = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_editAttachments = nullptr;
    ComposerEditor *m_body = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_caretPanel = nullptr;
    QLabel *m_modePanel = nullptr;
};

} // namespace bf
