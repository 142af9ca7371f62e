/*
 * Builds the "Change shortcut" dialog: a label for the old shortcut and an edit box for the new
 * one, which setOldShortcut presets and newShortcut reads back untouched.
 */
#include "TEditShortCutFrm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TEditShortCutFrm::TEditShortCutFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change shortcut"));
    auto *group = new QGroupBox(QStringLiteral("Shortcut:"), this);
    m_old = new QLabel(group);
    m_new = new QLineEdit(group);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Old shortcut name:"), m_old);
    form->addRow(QStringLiteral("New shortcut:"), m_new);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_new->setFocus();
}

void TEditShortCutFrm::setOldShortcut(const QString &text)
{
    // The label keeps the text as given, but the edit box gets it trimmed, so "  Ctrl+N " shows as
    // is and presets "Ctrl+N"; an all-blank text presets an empty box.
    m_old->setText(text.trimmed().isEmpty() ? QStringLiteral("NONE SPESIFIED") : text);
    m_new->setText(text.trimmed());
    // Selected so the first key typed replaces the preset.
    m_new->selectAll();
}

QString TEditShortCutFrm::newShortcut() const
{
    return m_new->text();
}

} // namespace bf
