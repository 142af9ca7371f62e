/*
 * Offers address-book completions for the last comma-separated piece of a recipients field and
 * replaces only that piece when a row is chosen. The list is fetched from the source on attach and
 * again each time the field gains focus. Edits drive update, which sets the prefix and shows or
 * hides the popup, and an activated row drives choose.
 */
#include "RecipientCompleter.h"

#include "addressbook/RecipientField.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace bf
{

// The field is the parent, so the completer is deleted along with it.
RecipientCompleter::RecipientCompleter(QLineEdit *field, Source source)
    : QCompleter(field), m_field(field), m_source(std::move(source)),
      m_model(new QStringListModel(this))
{
    setModel(m_model);
    setCaseSensitivity(Qt::CaseInsensitive);
    // Together with ignoring case, this lets "smi" match "Ann Smith <s@y>".
    setFilterMode(Qt::MatchContains);
    setCompletionMode(QCompleter::PopupCompletion);
    // Not QLineEdit::setCompleter: that writes every highlighted row into
    // the field. Here the field changes only when a row is chosen.
    setWidget(field);
    // textEdited is not emitted by setText, so the text written in choose does not reopen the
    // popup.
    connect(field, &QLineEdit::textEdited, this, &RecipientCompleter::update);
    connect(this, qOverload<const QString &>(&QCompleter::activated), this,
            &RecipientCompleter::choose);
    field->installEventFilter(this);
}

RecipientCompleter *RecipientCompleter::attach(QLineEdit *field, Source source)
{
    auto *c = new RecipientCompleter(field, std::move(source));
    c->reload();
    return c;
}

void RecipientCompleter::reload()
{
    m_model->setStringList(m_source ? m_source() : QStringList());
}

bool RecipientCompleter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn)
        reload();
    return QCompleter::eventFilter(watched, event);
}

void RecipientCompleter::update(const QString &text)
{
    const RecipientField::Typed typed = RecipientField::lastPiece(text);
    // A piece of only blanks, as just after "a@x, ", hides the popup instead of listing every row.
    if (typed.current.trimmed().isEmpty()) {
        popup()->hide();
        return;
    }
    setCompletionPrefix(typed.current);
    // Hiding on no match keeps an earlier popup from staying open with stale rows.
    if (completionCount() == 0) {
        popup()->hide();
        return;
    }
    complete();
}

void RecipientCompleter::choose(const QString &completion)
{
    const RecipientField::Typed typed = RecipientField::lastPiece(m_field->text());
    // Example: "a@x, sm" with "Ann Smith <s@y>" chosen becomes "a@x, Ann Smith <s@y>", keeping the
    // typed blank after the comma.
    m_field->setText(typed.kept + completion);
}

} // namespace bf
