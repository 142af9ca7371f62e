/*
 * Builds the account fields and lays them out in one form whose password and outgoing-port
 * captions the host window supplies. setRecord fills the widgets from a stored record and a
 * clear-text password. record reads them back, scrambling the password on the way out. The widgets
 * are public so that the host can connect to them, read them and add behaviour of its own, such as
 * showing the IMAP note.
 */
#include "AccountFieldsForm.h"

#include "settings/PasswordScrambling.h"
#include "settings/ui/PasswordStars.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace bf
{

AccountFieldsForm::AccountFieldsForm(const QString &passwordCaption,
                                     const QString &outgoingPortCaption, QWidget *parent)
    : QWidget(parent)
{
    realName = new QLineEdit(this);
    email = new QLineEdit(this);
    userName = new QLineEdit(this);
    password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    maskWithStars(password);
    hidePassword = new QCheckBox(QStringLiteral("Hide password when typing"), this);
    // Checked to match the Password echo mode set above. The connection is made afterwards, so
    // this initial check triggers nothing.
    hidePassword->setChecked(true);
    connect(hidePassword, &QCheckBox::toggled, this, [this](bool hide) {
        password->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    });
    incomingServer = new QLineEdit(this);
    outgoingServer = new QLineEdit(this);
    // These start values go with POP, which is checked below; OptionsAccountsPage::resetFields
    // puts the same two back.
    incomingPort = new QLineEdit(QStringLiteral("110"), this);
    outgoingPort = new QLineEdit(QStringLiteral("25"), this);

    pop = new QRadioButton(QStringLiteral("Pop"), this);
    imap = new QRadioButton(QStringLiteral("IMAP"), this);
    // The group makes the two buttons exclusive: checking one unchecks the other, so record and
    // isPop need only ask pop.
    auto *types = new QButtonGroup(this);
    types->addButton(pop);
    types->addButton(imap);
    pop->setChecked(true);
    imapNote = new QLabel(QStringLiteral("Note: IMAP is BETA"), this);
    QFont bold = imapNote->font();
    bold.setBold(true);
    imapNote->setFont(bold);
    // Hidden while POP is chosen; the Accounts page shows it when IMAP is chosen.
    imapNote->hide();
    useSsl = new QCheckBox(QStringLiteral("Use SSL/TLS"), this);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(pop);
    typeRow->addWidget(imap);
    typeRow->addWidget(imapNote);
    typeRow->addStretch();

    m_form = new QFormLayout(this);
    // The form adds no margin of its own inside the host window.
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->addRow(QStringLiteral("Real name:"), realName);
    m_form->addRow(QStringLiteral("Email address:"), email);
    m_form->addRow(QStringLiteral("Username:"), userName);
    m_form->addRow(passwordCaption, password);
    m_form->addRow(QString(), hidePassword);
    m_form->addRow(QStringLiteral("Incoming server:"), incomingServer);
    m_form->addRow(QStringLiteral("Outgoing server:"), outgoingServer);
    m_form->addRow(QStringLiteral("Incoming port:"), incomingPort);
    m_form->addRow(outgoingPortCaption, outgoingPort);
    m_form->addRow(QStringLiteral("Server type:"), typeRow);
    m_form->addRow(QString(), useSsl);
}

void AccountFieldsForm::setRecord(const AccountRecord &a, const QString &clearPassword)
{
    realName->setText(a.realName);
    email->setText(a.email);
    userName->setText(a.userName);
    password->setText(clearPassword);
    incomingServer->setText(a.incomingServer);
    outgoingServer->setText(a.outgoingServer);
    incomingPort->setText(a.incomingPort);
    outgoingPort->setText(a.outgoingPort);
    (a.isPop ? pop : imap)->setChecked(true);
    useSsl->setChecked(a.isSsl);
}

AccountRecord AccountFieldsForm::record() const
{
    AccountRecord a;
    a.realName = realName->text();
    a.email = email->text();
    a.userName = userName->text();
    // The password is scrambled exactly as typed, blanks included; OptionsAccountsPage::addAccount
    // replaces it with the trimmed text, scrambled.
    a.password = scramblePassword(password->text());
    a.incomingServer = incomingServer->text();
    a.outgoingServer = outgoingServer->text();
    a.incomingPort = incomingPort->text();
    a.outgoingPort = outgoingPort->text();
    a.isPop = pop->isChecked();
    a.isSsl = useSsl->isChecked();
    return a;
}

bool AccountFieldsForm::isPop() const
{
    return pop->isChecked();
}

} // namespace bf
