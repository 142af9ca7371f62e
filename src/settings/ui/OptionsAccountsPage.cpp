/*
 * Builds the Accounts page of the Options dialog: the shared account fields with an Add button, a
 * list of the stored accounts, and Edit and Delete buttons. Row r of the list stands for account r
 * + 1 of AccountList, so each command writes the settings first and only then changes the list to
 * match. Field signals keep the form consistent while it is typed into: a change of server type
 * resets both ports, each port edit is checked, and leaving the email field fills in what follows
 * from the address. The work of each button runs through runCommand with the page's Dialogs.
 */
#include "OptionsAccountsPage.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetDialogs.h"
#include "settings/AccountList.h"
#include "settings/AccountRules.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"
#include "settings/ui/AccountFieldsForm.h"
#include "settings/ui/TEditUserAccountFrm.h"
#include "settings/ui/TPasswordEnterFrm.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bf
{

OptionsAccountsPage::OptionsAccountsPage(Settings &settings, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_dialogs(dialogs)
{
    m_fields =
        new AccountFieldsForm(QStringLiteral("Password:"), QStringLiteral("Outgoing port:"), this);
    m_add = new QPushButton(QStringLiteral("Add account"), this);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Email"), QStringLiteral("Server type"), QStringLiteral("Username")});
    m_list->setColumnWidth(0, 220);
    m_list->setColumnWidth(1, 70);
    m_list->setColumnWidth(2, 150);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_edit = new QPushButton(QStringLiteral("Edit.."), this);
    m_delete = new QPushButton(QStringLiteral("Delete.."), this);
    // Both stay disabled until a row is selected; selectionChanged enables them.
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);

    auto *listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(m_edit);
    listButtons->addWidget(m_delete);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fields);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    layout->addWidget(m_list, 1);
    layout->addLayout(listButtons);

    // eventFilter watches this field for focus-out.
    m_fields->email->installEventFilter(this);
    // Only pop is connected: because the two buttons are exclusive, pop toggles on every change of
    // server type, in either direction.
    connect(m_fields->pop, &QRadioButton::toggled, this, [this] { serverTypeChosen(); });
    // Checked on every change of the text, keystroke by keystroke.
    connect(m_fields->incomingPort, &QLineEdit::textChanged, this, [this] { checkPort(true); });
    connect(m_fields->outgoingPort, &QLineEdit::textChanged, this, [this] { checkPort(false); });
    connect(m_add, &QPushButton::clicked, this, &OptionsAccountsPage::addAccount);
    connect(m_edit, &QPushButton::clicked, this, &OptionsAccountsPage::editAccount);
    connect(m_delete, &QPushButton::clicked, this, &OptionsAccountsPage::deleteAccount);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &OptionsAccountsPage::editAccount);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            &OptionsAccountsPage::selectionChanged);
}

bool OptionsAccountsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The fill-in belongs to moving on to another field of the page; the
    // window losing activation (another program, a message box) is no reason.
    if (watched == m_fields->email && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            fillInFromAddress();
    }
    // The event is never consumed, so the field still gets its focus-out.
    return QWidget::eventFilter(watched, event);
}

// The three column texts, in header order.
static QStringList rowTexts(const AccountRecord &a)
{
    return {a.email, a.serverTypeText(), a.userName};
}

void OptionsAccountsPage::fillList()
{
    m_list->clear();
    AccountList accounts(m_settings);
    const int n = accounts.count();
    // Rows are added in account order, so row i - 1 holds account i.
    for (int i = 1; i <= n; ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem(rowTexts(accounts.read(i))));
    updateColumnWidth();
}

void OptionsAccountsPage::updateColumnWidth()
{
    // The first column narrows once the list has six rows: five rows give a width of 220, six give
    // 203.
    m_list->setColumnWidth(0, m_list->topLevelItemCount() < 6 ? 220 : 203);
}

void OptionsAccountsPage::selectionChanged()
{
    const bool any = !m_list->selectedItems().isEmpty();
    m_edit->setEnabled(any);
    m_delete->setEnabled(any);
}

int OptionsAccountsPage::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // The row index, or -1 when nothing is selected; the account number is this plus 1.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void OptionsAccountsPage::serverTypeChosen()
{
    const bool pop = m_fields->isPop();
    m_fields->imapNote->setVisible(!pop);
    // Both ports are overwritten with the new type's defaults, so any port typed before the switch
    // is lost.
    m_fields->incomingPort->setText(AccountRules::defaultPort(AccountRules::Port::Incoming, pop));
    m_fields->outgoingPort->setText(AccountRules::defaultPort(AccountRules::Port::Outgoing, pop));
}

void OptionsAccountsPage::checkPort(bool incoming)
{
    const auto port = incoming ? AccountRules::Port::Incoming : AccountRules::Port::Outgoing;
    QLineEdit *field = incoming ? m_fields->incomingPort : m_fields->outgoingPort;
    const std::optional<QString> refusal = AccountRules::portRefusal(port, field->text());
    if (!refusal)
        return;
    m_dialogs.information(*refusal);
    // Putting the default back emits textChanged, so checkPort runs again on the default text.
    field->setText(AccountRules::defaultPort(port, m_fields->isPop()));
}

void OptionsAccountsPage::fillInFromAddress()
{
    AccountRules::Fields f;
    f.email = m_fields->email->text();
    f.userName = m_fields->userName->text();
    f.incomingServer = m_fields->incomingServer->text();
    f.outgoingServer = m_fields->outgoingServer->text();
    f.incomingPort = m_fields->incomingPort->text();
    f.outgoingPort = m_fields->outgoingPort->text();
    f.useSsl = m_fields->useSsl->isChecked();
    const AccountRules::Fields out = AccountRules::fillIn(f);
    // No field is touched when fillIn changes nothing, so simply leaving the email field raises no
    // textChanged and no port check.
    if (out == f)
        return;
    m_fields->userName->setText(out.userName);
    m_fields->incomingServer->setText(out.incomingServer);
    m_fields->outgoingServer->setText(out.outgoingServer);
    m_fields->incomingPort->setText(out.incomingPort);
    m_fields->outgoingPort->setText(out.outgoingPort);
    m_fields->useSsl->setChecked(out.useSsl);
}

void OptionsAccountsPage::resetFields()
{
    for (QLineEdit *e : {m_fields->realName, m_fields->email, m_fields->userName,
                         m_fields->password, m_fields->incomingServer, m_fields->outgoingServer})
        e->clear();
    // When IMAP was chosen, this toggles pop and serverTypeChosen resets the ports; the ports are
    // set explicitly below in any case.
    m_fields->pop->setChecked(true);
    m_fields->imapNote->hide();
    m_fields->useSsl->setChecked(false);
    m_fields->incomingPort->setText(QStringLiteral("110"));
    m_fields->outgoingPort->setText(QStringLiteral("25"));
    updateColumnWidth();
    // Leaves the form ready for the next account to be typed.
    m_fields->realName->setFocus();
}

void OptionsAccountsPage::addAccount()
{
    runCommand(m_dialogs, [this] {
        // An address that AccountRules refuses ends the command, with its message shown.
        const QString refusal = AccountRules::addressRefusal(m_fields->email->text());
        if (!refusal.isEmpty()) {
            m_dialogs.information(refusal);
            return;
        }
        AccountRecord a = m_fields->record();
        // record scrambles the password as typed; here the password is trimmed first, so " abc "
        // is stored as "abc".
        a.password = scramblePassword(m_fields->password->text().trimmed());
        // The row follows the stored account: the rows are the accounts by
        // number, so a row for an account that failed to be written would
        // make Edit and Delete act on the wrong one.
        AccountList(m_settings).add(a);
        m_list->addTopLevelItem(new QTreeWidgetItem(rowTexts(a)));
        resetFields();
    });
}

void OptionsAccountsPage::editAccount()
{
    runCommand(m_dialogs, [this] {
        const int row = selectedRow();
        if (row < 0)
            return;
        const int n = row + 1;
        AccountList accounts(m_settings);
        // An account with a stored password must be unlocked first. Cancelling the prompt ends the
        // command, and the typed text must equal the stored clear password, both trimmed.
        if (!accounts.read(n).password.trimmed().isEmpty()) {
            const std::optional<QString> typed =
                m_dialogs.enterPassword(TPasswordEnterFrm::defaultInformation());
            if (!typed)
                return;
            if (accounts.storedPassword(n).trimmed() != typed->trimmed()) {
                m_dialogs.information(QStringLiteral("The password entered is not correct! Please "
                                                     "check that you have entered it correctly."));
                return;
            }
        }
        TEditUserAccountFrm editor(this);
        // The editor gets the account number, its record and its clear password.
        editor.setAccount(n, accounts.readForEditor(n), accounts.storedPassword(n));
        if (execDialog(m_exec, editor) != QDialog::Accepted)
            return;
        const AccountRecord changed = editor.account();
        accounts.write(n, changed);
        // The row is found again from the selection after the modal dialog. With nothing selected,
        // the account is still written, but no row text changes.
        const int still = selectedRow();
        if (still >= 0) {
            QTreeWidgetItem *item = m_list->topLevelItem(still);
            const QStringList texts = rowTexts(changed);
            for (int c = 0; c < texts.size(); ++c)
                item->setText(c, texts[c]);
        }
    });
}

void OptionsAccountsPage::deleteAccount()
{
    runCommand(m_dialogs, [this] {
        const int row = selectedRow();
        if (m_list->topLevelItemCount() == 0 || row < 0)
            return;
        if (!m_dialogs.question(QStringLiteral("Are you sure you want to delete this account?")))
            return;
        // The settings change first; the list row is removed only once the removal has returned.
        AccountList(m_settings).remove(row + 1);
        delete m_list->takeTopLevelItem(row);
        updateColumnWidth();
        // Clearing the selection is followed by disabling Edit and Delete directly as well.
        m_list->clearSelection();
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
    });
}

} // namespace bf
