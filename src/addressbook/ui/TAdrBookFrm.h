#pragma once

#include "common/ui/ExecHook.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QPushButton;
class QTreeWidget;

namespace bf
{

class AddressBook;
class Dialogs;

// The address book window ("Adress Book"): the recipients of the message
// being written on the left, every address-book entry on the right. Entries
// are added, edited and deleted here and stored at once, whichever button
// closes the window; only the recipients list is for the caller to take, and
// only after OK.
class TAdrBookFrm : public QDialog
{
    Q_OBJECT
public:
    // Lists the address book; a store error is thrown from here.
    TAdrBookFrm(AddressBook &book, Dialogs &dialogs, const QString &programFolder,
                QWidget *parent = nullptr);

    // The "Current Msg Recipients" rows.
    void setRecipients(const QStringList &recipients);
    QStringList recipients() const;

    // The entries list's texts and their ids, row by row.
    QStringList entryTexts() const;
    QList<qint64> identifiers() const { return m_ids; }

    // How the entry dialog is shown (tests fill and answer it at once).
    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }
    // How "Help" opens its topic (tests record it); by default the help viewer.
    void setHelpHook(std::function<void(const QString &topic)> hook) { m_help = std::move(hook); }
    static QString helpTopic() { return QStringLiteral("HID_ADRESSBOOK"); }

    // The buttons' commands, as their clicks run them.
    void putIntoRecipients(); // "<--" and a double click on an entry
    void deleteRecipient();
    void addEntry();
    void editEntry();
    void deleteEntry();
    void showHelp();

    QTreeWidget *recipientsList() const { return m_recipients; }
    QTreeWidget *entriesList() const { return m_entries; }
    QPushButton *putButton() const { return m_put; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteEntryButton() const { return m_deleteEntry; }
    QPushButton *deleteRecipientButton() const { return m_deleteRecipient; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_helpButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void updateEntryButtons();
    void updateRecipientButton();
    int selectedEntry() const;
    // Runs a command; a store error is shown in the general error box and
    // the window stays open.
    void run(const std::function<void()> &command);

    AddressBook &m_book;
    Dialogs &m_dialogs;
    QString m_programFolder;
    ExecHook m_exec;
    std::function<void(const QString &)> m_help;
    QList<qint64> m_ids;

    QTreeWidget *m_recipients;
    QTreeWidget *m_entries;
    QPushButton *m_put;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_deleteEntry;
    QPushButton *m_deleteRecipient;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_helpButton;
};

} // namespace bf
