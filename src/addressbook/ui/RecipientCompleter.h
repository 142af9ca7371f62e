#pragma once

#include <QCompleter>

#include <functional>

class QLineEdit;
class QStringListModel;

namespace bf
{

// Completion from the address book in a recipients field: while the user
// types, the piece after the last "," is looked up (case-insensitively,
// anywhere in the names and addresses) and the matches are offered in a
// pop-up list. The field keeps what the user typed until a completion is
// chosen; choosing one replaces only that last piece.
class RecipientCompleter : public QCompleter
{
    Q_OBJECT
public:
    // The candidates are asked for each time the field gets the focus, so
    // entries added meanwhile are offered.
    using Source = std::function<QStringList()>;

    RecipientCompleter(QLineEdit *field, Source source);

    // Attaches a completer to the field; it belongs to the field.
    static RecipientCompleter *attach(QLineEdit *field, Source source);

    // Reads the candidates again.
    void reload();
    // What typing the field's current text offers (for tests and the pop-up).
    void update(const QString &text);
    // Puts a chosen completion into the field in place of the last piece.
    void choose(const QString &completion);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    Source m_source;
    QStringListModel *m_model;
};

} // namespace bf
