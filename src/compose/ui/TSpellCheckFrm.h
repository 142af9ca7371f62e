#pragma once

#include "compose/ui/SpellCheckRun.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace bf
{

// The spell-check dialog: the unknown word, its suggestions in an editable
// list, and the five answers "&Change", "&Abort", "&Ignore", "I&gnore All" and
// "&Add". Closing it any other way answers ignore once. The main window keeps
// one, hidden between questions.
class TSpellCheckFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSpellCheckFrm(QWidget *parent = nullptr);

    // Shows a new question: the word, and the suggestions with the first one
    // (or the word itself when there is none) in the edit field. The answer
    // starts as ignore once.
    void ask(const QString &word, const QStringList &suggestions);
    // The answer given; a change carries the text of the suggestions field.
    SpellDecision decision() const { return m_decision; }

    QLabel *wordLabel() const { return m_word; }
    QLineEdit *suggestionEdit() const { return m_edit; }
    QListWidget *suggestionList() const { return m_list; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *abortButton() const { return m_abort; }
    QPushButton *ignoreButton() const { return m_ignore; }
    QPushButton *ignoreAllButton() const { return m_ignoreAll; }
    QPushButton *addButton() const { return m_add; }

private:
    void answer(SpellAnswer answer);

    SpellDecision m_decision;
    QLabel *m_word;
    QLineEdit *m_edit;
    QListWidget *m_list;
    QPushButton *m_change;
    QPushButton *m_abort;
    QPushButton *m_ignore;
    QPushButton *m_ignoreAll;
    QPushButton *m_add;
};

} // namespace bf
