/*
 * Builds the non-modal, always-on-top status window shown during a send. showSent() swaps its text
 * and its button caption once the mail has gone.
 */
#include "TStatusFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TStatusFrm::TStatusFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("statusFrm"));
    setWindowTitle(QStringLiteral("Status"));
    setModal(false);
    m_text = new QLabel(QStringLiteral("Sending mail. Please wait.."), this);
    m_text->setMinimumWidth(260);
    m_text->setAlignment(Qt::AlignCenter);
    m_button = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_button, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

void TStatusFrm::showSent()
{
    m_text->setText(QStringLiteral("Mail sent successfully!"));
    m_button->setText(QStringLiteral("OK"));
    // repaint() draws the label at once instead of queuing an update, so the new text shows before
    // control returns to the event loop.
    m_text->repaint();
}

} // namespace bf
