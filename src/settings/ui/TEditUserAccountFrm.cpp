/*
 * Wraps an AccountFieldsForm in a fixed-size dialog with OK and Cancel; setAccount loads a record
 * and its clear password into the form, and account() reads the form back as a record.
 */
#include "TEditUserAccountFrm.h"

#include "settings/ui/AccountFieldsForm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TEditUserAccountFrm::TEditUserAccountFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change account settings"));
    m_fields = new AccountFieldsForm(QStringLiteral("New password:"),
                                     QStringLiteral("Outgoing  port:"), this);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fields);
    layout->addWidget(buttons);
    // SetFixedSize sizes the dialog to its contents and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TEditUserAccountFrm::setAccount(int number, const AccountRecord &account,
                                     const QString &clearPassword)
{
    // Kept only for the caller, through accountNumber; the dialog itself does nothing with it.
    m_number = number;
    m_fields->setRecord(account, clearPassword);
}

AccountRecord TEditUserAccountFrm::account() const
{
    return m_fields->record();
}

} // namespace bf
