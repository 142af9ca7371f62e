#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace bf
{

class Settings;
class TDataForm;

// Creating, renaming and deleting custom mailboxes: the row in CustMailbox,
// the mailbox's own table, its attachment lists and the settings that name
// it. The custom-mailbox dialog and "bfmail-tool mailbox" both work through
// this class, so both apply the same rules and give the same texts.
//
// Names are checked trimmed of surrounding blanks and control characters and
// stored trimmed. Refused are: blank names, the five standard names in any
// case (their tables are the standard mailboxes' own), a name that differs
// from an existing custom name only in case (the store does not tell table
// names apart by case), names holding "." (a mailbox is selected by its name
// up to the last ".", so "Work.old" would be read from "Work"), names holding
// control characters, and names whose table the store reserves for itself.
// Names never become SQL text: tables are quoted identifiers and every value
// is bound.
//
// Each change runs as one unit: when any step fails, the store is as it was
// before that change and the error is thrown (bf::Error).
//
// An editing session (begin() ... commit() or rollback()) wraps any number of
// changes in one transaction, as the dialog does from opening to Ok or
// Cancel. Settings that a rename changes are written when the session is
// committed (a rename that is rolled back leaves them alone); outside a
// session they are written at once. The fix-ups of a delete are written at
// once in either case: they only ever fall back to "In".
class CustomMailboxes
{
public:
    enum class Outcome {
        Done,      // the change was made
        Duplicate, // add: the name is already a custom mailbox; nothing changed
        Refused,   // nothing changed; message says why
    };
    struct Result {
        Outcome outcome = Outcome::Refused;
        QString name;    // the name as stored
        QString message; // the refusal, for Outcome::Refused
        // delete: StartIn or a transfer rule named the mailbox and now names "In"
        bool settingsFixed = false;
        bool done() const { return outcome == Outcome::Done; }
    };

    CustomMailboxes(TDataForm &data, Settings &settings) : m_data(data), m_settings(settings) {}
    ~CustomMailboxes();
    CustomMailboxes(const CustomMailboxes &) = delete;
    CustomMailboxes &operator=(const CustomMailboxes &) = delete;

    // The custom mailboxes in the order of the custom-mailbox table, which is
    // their order everywhere in the program. Throws the store's error.
    QStringList names() const;

    // Why a name may not be given to a new or renamed mailbox, or nothing
    // when it may. renaming is the mailbox's present name (it may be given
    // to itself in other capitals); exact duplicates are not checked here.
    std::optional<QString> refusal(const QString &name, const QString &renaming = QString()) const;

    // Creates the mailbox: its table (a copy of the empty template's columns,
    // keyed on ID) and its row at the end of the custom-mailbox table.
    Result add(const QString &typed);
    // Renames the mailbox table (rows, columns and key kept), its row,
    // the attachment lists of its messages, and the settings that name it.
    // Renaming to an existing custom name gives "The table allready exists!".
    Result rename(const QString &oldName, const QString &typedNew);
    // Deletes the mailbox: settings fix-up (StartIn and the rules whose check
    // key is on fall back to "In"), its table, its row and the attachment
    // lists of its messages. The attachment files stay. Asks nothing.
    Result remove(const QString &name);

    // The editing session. begin() throws the store's error when the store
    // cannot be locked for writing; commit() throws when the commit fails
    // (everything of the session is then undone) and when the settings
    // file cannot take the new names (committed() then tells that the
    // store's changes stand).
    void begin();
    void commit();
    void rollback();
    bool inSession() const { return m_session; }
    bool committed() const { return m_committed; }

    // What the session did, in order, so that windows showing a mailbox can
    // follow: a rename (from, to) or a delete (from, empty to).
    struct Change {
        QString from;
        QString to;
    };
    const QList<Change> &changes() const { return m_changes; }
    // Where a window that showed `mailbox` before the session goes after it:
    // the mailbox's new name, or nothing when it was deleted.
    std::optional<QString> follow(const QString &mailbox) const;

    // The messages of the rules.
    static QString emptyNameMessage();
    static QString tableExistsMessage();
    static QString settingsFixedMessage();

private:
    // True when the exact (trimmed) name is a custom mailbox's.
    bool exists(const QString &name) const;
    // The custom name equal to name without regard to case, if any.
    std::optional<QString> sameWithoutCase(const QString &name) const;
    void renameSettings(const QString &oldName, const QString &newName);
    bool fixUpSettings(const QString &name);
    void refreshTables();

    TDataForm &m_data;
    Settings &m_settings;
    bool m_session = false;
    bool m_committed = false;
    QList<Change> m_changes;
};

} // namespace bf
