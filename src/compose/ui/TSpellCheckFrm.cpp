/*
 * Builds the spell-check dialog and turns each button, or a double-click on a suggestion, into one
 * SpellDecision. ask() resets the decision and fills the word, list and edit field. answer()
 * records the choice and accepts the dialog, so the caller reads decision() once the dialog has
 * closed.
 */
#include "TSpellCheckFrm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TSpellCheckFrm::TSpellCheckFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("spellCheckFrm"));
    setWindowTitle(QStringLiteral("Spell check"));
    setModal(true);

    m_word = new QLabel(this);
    m_word->setObjectName(QStringLiteral("unknownWord"));
    QFont bold = m_word->font();
    bold.setBold(true);
    m_word->setFont(bold);
    m_edit = new QLineEdit(this);
    m_list = new QListWidget(this);
    m_change = new QPushButton(QStringLiteral("&Change"), this);
    m_abort = new QPushButton(QStringLiteral("&Abort"), this);
    m_ignore = new QPushButton(QStringLiteral("&Ignore"), this);
    m_ignoreAll = new QPushButton(QStringLiteral("I&gnore All"), this);
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    // Change is the default button, so Enter in the edit field answers change with the field's
    // text.
    m_change->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Unknown word:"), this), 0, 0);
    fields->addWidget(m_word, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 1, 0, Qt::AlignTop);
    auto *suggestions = new QVBoxLayout;
    suggestions->addWidget(m_edit);
    suggestions->addWidget(m_list);
    fields->addLayout(suggestions, 1, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_change, m_ignore, m_ignoreAll, m_add, m_abort})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    // Picking a row copies its text into the edit field, which is the only thing answer() reads,
    // so a typed correction and a picked suggestion reach the decision the same way.
    connect(m_list, &QListWidget::currentTextChanged, m_edit, &QLineEdit::setText);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { answer(SpellAnswer::Change); });
    connect(m_change, &QPushButton::clicked, this, [this] { answer(SpellAnswer::Change); });
    connect(m_abort, &QPushButton::clicked, this, [this] { answer(SpellAnswer::Abort); });
    connect(m_ignore, &QPushButton::clicked, this, [this] { answer(SpellAnswer::IgnoreOnce); });
    connect(m_ignoreAll, &QPushButton::clicked, this, [this] { answer(SpellAnswer::IgnoreAll); });
    connect(m_add, &QPushButton::clicked, this, [this] { answer(SpellAnswer::Add); });
}

void TSpellCheckFrm::ask(const QString &word, const QStringList &suggestions)
{
    // Reset first, so closing without a button leaves the default answer, not the previous
    // question's.
    m_decision = SpellDecision{};
    m_word->setText(word);
    m_list->clear();
    m_list->addItems(suggestions);
    if (!suggestions.isEmpty())
        m_list->setCurrentRow(0);
    // With no suggestions the word itself is offered: ask("teh", {}) puts "teh" in the field,
    // while ask("teh", {"the", "ten"}) puts "the" there.
    m_edit->setText(suggestions.isEmpty() ? word : suggestions.first());
    m_edit->setFocus();
    m_edit->selectAll();
}

void TSpellCheckFrm::answer(SpellAnswer answer)
{
    m_decision.answer = answer;
    // Only a change carries text; every other answer leaves replacement empty.
    m_decision.replacement = answer == SpellAnswer::Change ? m_edit->text() : QString();
    accept();
}

} // namespace bf
