/*
 * Builds a fixed-size dialog with one labelled line edit per field of an address-book entry plus
 * Cancel and OK, and copies an entry into or out of those edits. Callers fill it with setEntry,
 * run it, and on acceptance read entry(); the dialog itself stores nothing.
 */
#include "TNewAdrBookEntryFrm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TNewAdrBookEntryFrm::TNewAdrBookEntryFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNewAdrBookEntryFrm"));
    setWindowTitle(QStringLiteral("Address book entry"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *group = new QGroupBox(QStringLiteral("Options:"));
    auto *form = new QFormLayout(group);
    // Each call adds one labelled row to the form and returns its edit. The 280-pixel minimum
    // width sets the dialog's width, since the layout below fixes the size.
    auto edit = [form](const char *label, const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(280);
        form->addRow(QString::fromLatin1(label), e);
        return e;
    };
    // Created in tab order.
    nameEdit = edit("Name:", "nameEdit");
    emailEdit = edit("Email:", "emailEdit");
    urlEdit = edit("URL:", "urlEdit");
    adressEdit = edit("Address:", "adressEdit");
    phoneEdit = edit("Phone:", "phoneEdit");
    faxEdit = edit("Fax:", "faxEdit");
    otherEdit = edit("Other info:", "otherEdit");

    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    // OK is the default button, so Enter in any field accepts the dialog.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The first field holds the focus when the dialog is shown.
    nameEdit->setFocus();
}

void TNewAdrBookEntryFrm::setEntry(const AddressBookEntry &e)
{
    // No id is carried over; the caller keeps the id of the entry being edited.
    nameEdit->setText(e.name);
    emailEdit->setText(e.email);
    urlEdit->setText(e.url);
    adressEdit->setText(e.adress);
    phoneEdit->setText(e.phone);
    faxEdit->setText(e.fax);
    otherEdit->setText(e.other);
}

AddressBookEntry TNewAdrBookEntryFrm::entry() const
{
    AddressBookEntry e;
    e.name = nameEdit->text();
    e.email = emailEdit->text();
    e.url = urlEdit->text();
    e.adress = adressEdit->text();
    e.phone = phoneEdit->text();
    e.fax = faxEdit->text();
    e.other = otherEdit->text();
    return e;
}

} // namespace bf
