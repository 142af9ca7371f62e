/*
 * Shows a mailbox's current name in a bold plain-text label above an edit box for the new name.
 * The caller sets the old name with setOldName(), runs the dialog and reads newName() once it has
 * been accepted.
 */
#include "TRenameMailboxFrm.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TRenameMailboxFrm::TRenameMailboxFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("renameMailboxFrm"));
    setWindowTitle(QStringLiteral("Rename mailbox"));
    // The window has only a title bar and no close button, so it ends by OK, Cancel or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_old = new QLabel(this);
    m_old->setObjectName(QStringLiteral("oldName"));
    // A name is shown as it is, never read as markup or a mnemonic.
    m_old->setTextFormat(Qt::PlainText);
    QFont bold = m_old->font();
    bold.setBold(true);
    m_old->setFont(bold);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("newName"));
    m_new->setMinimumWidth(260);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // OK is the default button, so Return in the edit box accepts the dialog.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    // The button box's roles are wired to accept and reject, which set the result that the
    // caller's exec sees.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Old mailbox name:"), this));
    layout->addWidget(m_old);
    layout->addWidget(divider);
    layout->addWidget(new QLabel(QStringLiteral("New name for mailbox:"), this));
    layout->addWidget(m_new);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts in the edit box for the new name.
    m_new->setFocus();
}

void TRenameMailboxFrm::setOldName(const QString &name)
{
    m_old->setText(name);
}

QString TRenameMailboxFrm::oldName() const
{
    return m_old->text();
}

QString TRenameMailboxFrm::newName() const
{
    return m_new->text();
}

} // namespace bf
