#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace bf
{

class Dialogs;

// The find-messages dialog ("Search for message(s)"): one mailbox or all,
// one place to look, one criterion and the search string. It only collects
// them; the search controller runs the search after OK.
class TSearchForFrm : public QDialog
{
    Q_OBJECT
public:
    // customMailboxes: the custom mailboxes in the custom-mailbox table's
    // order; they follow "All" and the five standard mailboxes.
    TSearchForFrm(Dialogs &dialogs, const QStringList &customMailboxes, const QString &helpFile,
                  QWidget *parent = nullptr);

    int mailboxIndex() const;
    int placeIndex() const;
    int criterionIndex() const;
    // The search string exactly as typed.
    QString searchString() const;

    QComboBox *mailboxList() const { return m_mailbox; }
    QComboBox *placeList() const { return m_place; }
    QComboBox *criterionList() const { return m_criterion; }
    QLineEdit *searchEdit() const { return m_text; }
    QPushButton *searchButton() const { return m_search; }
    QPushButton *helpButton() const { return m_help; }

    static QString helpTopic() { return QStringLiteral("HID_SEARCHFEMAILS"); }

private:
    void search();

    Dialogs &m_dialogs;
    QString m_helpFile;
    QComboBox *m_mailbox;
    QComboBox *m_place;
    QComboBox *m_criterion;
    QLineEdit *m_text;
    QPushButton *m_search;
    QPushButton *m_help;
};

} // namespace bf
