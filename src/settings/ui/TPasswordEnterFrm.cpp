/*
 * Builds the "Enter password" prompt: a wrapped information label, a password box masked with
 * stars and a Hide box that switches the box between masked and plain echo. setInformation and the
 * accessors read and set the label and box; password() returns the text unchanged.
 */
#include "TPasswordEnterFrm.h"

#include "settings/ui/PasswordStars.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TPasswordEnterFrm::TPasswordEnterFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enter password"));

    auto *group = new QGroupBox(QStringLiteral("Information:"), this);
    m_ui.information = new QLabel(defaultInformation(), group);
    m_ui.information->setWordWrap(true);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_ui.information);

    m_ui.password = new QLineEdit(this);
    m_ui.password->setEchoMode(QLineEdit::Password);
    // Only the mask character changes; the echo mode set just above is what masks.
    maskWithStars(m_ui.password);
    m_ui.hide = new QCheckBox(QStringLiteral("Hide"), this);
    // Ticked to match the Password echo mode already set; it is ticked before the toggled
    // connection exists, so no signal runs for this start state.
    m_ui.hide->setChecked(true);
    connect(m_ui.hide, &QCheckBox::toggled, this, [this](bool hide) {
        m_ui.password->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    });

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Password:"), this));
    // Stretch 1 gives the password box the row's spare width.
    row->addWidget(m_ui.password, 1);
    row->addWidget(m_ui.hide);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_ui.password->setFocus();
}

void TPasswordEnterFrm::setInformation(const QString &text)
{
    m_ui.information->setText(text);
}

QString TPasswordEnterFrm::information() const
{
    return m_ui.information->text();
}

QString TPasswordEnterFrm::password() const
{
    return m_ui.password->text();
}

} // namespace bf
