/*
 * Carries out custom-mailbox changes against the store. Each of add, rename and remove runs its
 * checks and its writes inside one ChangeScope, so a refusal or a thrown error leaves the store as
 * it was. An editing session opened by begin() holds one transaction across changes, and each
 * change nests in it as a savepoint. Renames and deletes made in a session are recorded in
 * m_changes: commit() replays the renames into the settings, and follow() maps a window's old name
 * to its new one.
 */
#include "CustomMailboxes.h"

#include "common/Error.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"

namespace bf
{

namespace
{

// Column of CustMailbox holding the name; also the key that the transfer-rule sections use for
// their target mailbox.
const QString CustomColumn = QStringLiteral("MailBoxName");

QString tableOf(const QString &name)
{
    // A mailbox's table name: "Work" gives "WorkMBX".
    return name + QStringLiteral("MBX");
}

// One change as one unit of work. Inside an editing session it is a savepoint
// of the session's transaction, so a failed change is undone without undoing
// the session; outside it is a transaction of its own, taken for writing at
// once so that the checks made inside it still hold when it writes.
class ChangeScope
{
public:
    // Whether a transaction is already open decides, once, if this scope is a savepoint or a
    // transaction.
    explicit ChangeScope(Database &db) : m_db(db), m_nested(db.inTransaction())
    {
        if (m_nested)
            m_db.execute(QStringLiteral("SAVEPOINT custom_mailbox"));
        else
            m_db.begin();
    }
    // Undoes on every exit without commit(), including the early returns of refusals and thrown
    // errors; a failing undo is swallowed so the destructor does not throw while an exception
    // unwinds.
    ~ChangeScope()
    {
        if (m_done)
            return;
        try {
            // The savepoint is rolled back and then released, so the session's transaction goes on
            // without it.
            if (m_nested)
                m_db.execute(QStringLiteral("ROLLBACK TO custom_mailbox; RELEASE custom_mailbox"));
            else
                m_db.rollback();
        } catch (...) {
        }
    }
    void commit()
    {
        if (m_nested)
            m_db.execute(QStringLiteral("RELEASE custom_mailbox"));
        else
            m_db.commit();
        // Set only after the commit call returns; if that call throws, the flag stays false and
        // the destructor still undoes.
        m_done = true;
    }

private:
    Database &m_db;
    bool m_nested;
    bool m_done = false;
};

CustomMailboxes::Result refused(const QString &message)
{
    CustomMailboxes::Result r;
    r.outcome = CustomMailboxes::Outcome::Refused;
    r.message = message;
    return r;
}

} // namespace

// An open session is rolled back, not committed, when the object goes away.
CustomMailboxes::~CustomMailboxes()
{
    if (m_session)
        rollback();
}

QString CustomMailboxes::emptyNameMessage()
{
    return QStringLiteral("Please select enter the name of the mailbox first!");
}

QString CustomMailboxes::tableExistsMessage()
{
    return QStringLiteral("The table allready exists!");
}

QString CustomMailboxes::settingsFixedMessage()
{
    return QStringLiteral(
        "The mailbox that you have now deleted, was refered to in the Edit->Options dialogbox "
        "where the program was either set to start in this mailbox or checked / unchecked items "
        "to be transfered to it. Inbox are now selected for these options.");
}

QStringList CustomMailboxes::names() const
{
    QStringList list;
    Statement st(m_data.database(),
                 QStringLiteral("SELECT MailBoxName FROM CustMailbox ORDER BY rowid"));
    while (st.step())
        list.append(st.text(0));
    return list;
}

bool CustomMailboxes::exists(const QString &name) const
{
    // Both sides are compared trimmed, so " Work " matches a stored "Work".
    const QString wanted = trimmedName(name);
    for (const QString &n : names())
        if (trimmedName(n) == wanted)
            return true;
    return false;
}

std::optional<QString> CustomMailboxes::sameWithoutCase(const QString &name) const
{
    const QString wanted = trimmedName(name);
    for (const QString &n : names())
        if (trimmedName(n).compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return std::nullopt;
}

// Checks run in a fixed order and the first failure gives the message: blank, standard name, dot,
// control character, reserved table prefix, then a case-only clash with another custom name.
std::optional<QString> CustomMailboxes::refusal(const QString &typed, const QString &renaming) const
{
    const QString name = trimmedName(typed);
    if (name.isEmpty())
        return emptyNameMessage();
    for (const QString &standard : standardMailboxes()) {
        if (name.compare(standard, Qt::CaseInsensitive) == 0)
            return QStringLiteral("\"%1\" is the name of a standard mailbox (mailbox names are "
                                  "compared without regard to case). Please choose another name.")
                .arg(name);
    }
    if (name.contains(QLatin1Char('.')))
        return QStringLiteral("A mailbox name cannot contain a dot (\".\"). Please choose "
                              "another name.");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A mailbox name cannot contain control characters. Please "
                                  "choose another name.");
    }
    // Tested on the table name: "sqlite_x" gives "sqlite_xMBX" and is refused.
    if (tableOf(name).startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return QStringLiteral("A mailbox name cannot begin with \"sqlite_\". Please choose "
                              "another name.");
    if (const std::optional<QString> other = sameWithoutCase(name)) {
        // During a rename the clash may be the mailbox itself: renaming "work" to "Work" finds
        // "work", equal to renaming, and is let through. An exact match is left to the callers'
        // exists() check.
        const bool itself = !renaming.isNull() && *other == renaming;
        if (!itself && *other != name)
            return QStringLiteral("There is already a mailbox named \"%1\" (mailbox names are "
                                  "compared without regard to case). Please choose another name.")
                .arg(*other);
    }
    return std::nullopt;
}

// Brings the cached CustMailbox table back in step with the store; a bf::Error here is dropped so
// it does not replace the change's own outcome or error.
void CustomMailboxes::refreshTables()
{
    Table &custom = m_data.CustMailListTbl;
    try {
        if (custom.isOpen()) {
            custom.cancel();
            custom.clearFilter();
            custom.refresh();
        }
    } catch (const Error &) {
    }
}

CustomMailboxes::Result CustomMailboxes::add(const QString &typed)
{
    const QString name = trimmedName(typed);
    Database &db = m_data.database();
    Result result;
    result.name = name;
    try {
        // The scope opens before the checks, so they see the state that the writes will change.
        ChangeScope scope(db);
        // Returning destroys the scope, which undoes the still-empty change.
        if (const std::optional<QString> why = refusal(name))
            return refused(*why);
        if (exists(name)) {
            result.outcome = Outcome::Duplicate;
            return result;
        }
        // A false return is accepted when the table is already there: the name then only gets its
        // CustMailbox row over that table.
        if (m_data.generalADOCommand.createMailboxTable(name)) {
            // A new table holds no message yet: attachment lists left behind
            // under this name by an old store would be taken for its messages'.
            Statement stale(db, QStringLiteral("DELETE FROM Attachm WHERE MbxID = ?1"));
            stale.bind(1, name).exec();
        } else if (!db.tableExists(tableOf(name))) {
            return refused(QStringLiteral("The mailbox \"%1\" could not be created.").arg(name));
        }
        Table &custom = m_data.CustMailListTbl;
        // Pending edits and the filter are cleared first, so insert() starts from the full table.
        custom.cancel();
        custom.clearFilter();
        custom.insert();
        custom.setString(CustomColumn, name);
        custom.post();
        scope.commit();
    } catch (...) {
        refreshTables();
        throw;
    }
    refreshTables();
    result.outcome = Outcome::Done;
    return result;
}

CustomMailboxes::Result CustomMailboxes::rename(const QString &oldName, const QString &typedNew)
{
    const QString newName = trimmedName(typedNew);
    Database &db = m_data.database();
    Result result;
    result.name = newName;
    try {
        ChangeScope scope(db);
        // oldName is matched exactly, without trimming.
        if (!names().contains(oldName))
            return refused(QStringLiteral("There is no custom mailbox named \"%1\".").arg(oldName));
        if (newName.isEmpty())
            return refused(QStringLiteral("Please enter the new name of the mailbox first!"));
        if (exists(newName))
            return refused(tableExistsMessage());
        if (const std::optional<QString> why = refusal(newName, oldName))
            return refused(*why);
        // "work" to "Work" is case-only: the new name's table is the old one, so the existence
        // check is skipped.
        const bool caseOnly = newName.compare(oldName, Qt::CaseInsensitive) == 0;
        if (!caseOnly && db.tableExists(tableOf(newName)))
            return refused(tableExistsMessage());

        MailboxStatements &statements = m_data.generalADOCommand;
        // The store takes a table name that differs only in case for the same
        // name, so such a rename goes by way of a name of its own.
        QString from = oldName;
        if (caseOnly) {
            // A case-only rename goes in two steps: from "work" to a name built from it, then to
            // "Work".
            const QString step = oldName + QStringLiteral("\x01renaming");
            if (!statements.renameMailboxTable(from, step))
                throw Error(
                    QStringLiteral("The mailbox \"%1\" could not be renamed (write failure).")
                        .arg(oldName));
            from = step;
        }
        // Both the return value and the table's presence are checked; either failing throws, and
        // the scope also undoes the first step.
        if (!statements.renameMailboxTable(from, newName) || !db.tableExists(tableOf(newName)))
            throw Error(QStringLiteral("The mailbox \"%1\" could not be renamed (write failure).")
                            .arg(oldName));
        // Skipped for a case-only rename, whose new name is the old one in other capitals.
        if (!caseOnly) {
            Statement stale(db, QStringLiteral("DELETE FROM Attachm WHERE MbxID = ?1"));
            stale.bind(1, newName).exec();
        }
        Statement lists(db, QStringLiteral("UPDATE Attachm SET MbxID = ?1 WHERE MbxID = ?2"));
        lists.bind(1, newName).bind(2, oldName).exec();
        Statement entry(
            db, QStringLiteral("UPDATE CustMailbox SET MailBoxName = ?1 WHERE MailBoxName = ?2"));
        entry.bind(1, newName).bind(2, oldName).exec();
        scope.commit();
    } catch (...) {
        refreshTables();
        throw;
    }
    refreshTables();
    // Inside a session the pair is recorded and written by commit(); outside one the settings
    // change at once.
    if (m_session)
        m_changes.append({oldName, newName});
    else
        renameSettings(oldName, newName);
    result.outcome = Outcome::Done;
    return result;
}

// Each of the three settings naming oldName, compared trimmed, is set to newName; others stay
// untouched.
void CustomMailboxes::renameSettings(const QString &oldName, const QString &newName)
{
    const struct {
        const char *section;
        const char *key;
    } refs[] = {{"ApplicationOpt", "StartIn"},
                {"CITransferToMailBox", "MailBoxName"},
                {"UCITransferToMailBox", "MailBoxName"}};
    for (const auto &r : refs) {
        const QString section = QString::fromLatin1(r.section);
        const QString key = QString::fromLatin1(r.key);
        if (trimmedName(m_settings.readString(section, key, QString())) == trimmedName(oldName))
            m_settings.writeString(section, key, newName);
    }
}

bool CustomMailboxes::fixUpSettings(const QString &name)
{
    // Inside a session the settings still hold the names the mailboxes had
    // when it began (renames are written at its end): the names this
    // mailbox went by in the session count as well.
    QStringList names{name};
    // Follows renames back, newest first. Example: a→b, then b→c, then removing c gives names c,
    // b, a, so settings still reading "a" match.
    for (auto it = m_changes.crbegin(); it != m_changes.crend(); ++it) {
        if (!it->to.isEmpty() && it->to == names.last())
            names.append(it->from);
    }
    auto named = [&](const QString &section, const QString &key) {
        return names.contains(trimmedName(m_settings.readString(section, key, QString())));
    };
    const QString in = QStringLiteral("In");
    bool fixed = false;
    const QString app = QStringLiteral("ApplicationOpt");
    if (named(app, QStringLiteral("StartIn"))) {
        m_settings.writeString(app, QStringLiteral("StartIn"), in);
        fixed = true;
    }
    const struct {
        const char *section;
        const char *check;
    } rules[] = {{"CITransferToMailBox", "CITransToMbxChk"},
                 {"UCITransferToMailBox", "UCTransToMbxChk"}};
    for (const auto &r : rules) {
        const QString section = QString::fromLatin1(r.section);
        const QString check = QString::fromLatin1(r.check);
        // A rule that is off is neither read nor changed.
        if (!m_settings.readBool(section, check, false))
            continue;
        if (named(section, CustomColumn)) {
            m_settings.writeBool(section, check, true);
            m_settings.writeString(section, CustomColumn, in);
            fixed = true;
        }
    }
    return fixed;
}

CustomMailboxes::Result CustomMailboxes::remove(const QString &name)
{
    Database &db = m_data.database();
    Result result;
    result.name = name;
    // Checked before any scope opens; an unknown name changes nothing.
    if (!names().contains(name))
        return refused(QStringLiteral("There is no custom mailbox named \"%1\".").arg(name));
    try {
        ChangeScope scope(db);
        // A missing table is no error: the row and the lists are still removed.
        if (db.tableExists(tableOf(name)) && !m_data.generalADOCommand.dropMailboxTable(name))
            throw Error(QStringLiteral("The mailbox \"%1\" could not be deleted (write failure).")
                            .arg(name));
        Statement lists(db, QStringLiteral("DELETE FROM Attachm WHERE MbxID = ?1"));
        lists.bind(1, name).exec();
        Statement entry(db, QStringLiteral("DELETE FROM CustMailbox WHERE MailBoxName = ?1"));
        entry.bind(1, name).exec();
        scope.commit();
    } catch (...) {
        refreshTables();
        throw;
    }
    refreshTables();
    // Only a mailbox that is gone lets the settings fall back to "In".
    result.settingsFixed = fixUpSettings(trimmedName(name));
    if (m_session)
        m_changes.append({name, QString()});
    result.outcome = Outcome::Done;
    return result;
}

void CustomMailboxes::begin()
{
    // The flags change only after begin() returns, so a failing begin leaves no session marked
    // open.
    m_data.database().begin();
    m_session = true;
    m_committed = false;
    m_changes.clear();
}

void CustomMailboxes::commit()
{
    if (!m_session)
        return;
    // Cleared before the commit, so even when it throws the destructor does not roll back again.
    m_session = false;
    try {
        m_data.database().commit();
    } catch (...) {
        // The failed commit undid the session, so its record goes too.
        m_changes.clear();
        refreshTables();
        throw;
    }
    m_committed = true;
    refreshTables();
    // The store holds the new names now; the settings follow them. A
    // settings file that cannot be written is reported after every rename
    // was tried; the store's changes stand.
    std::optional<Error> failure;
    // Replayed in session order, so a→b then b→c leaves the settings naming c.
    for (const Change &c : m_changes) {
        if (c.to.isEmpty())
            continue;
        try {
            renameSettings(c.from, c.to);
        } catch (const Error &e) {
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

void CustomMailboxes::rollback()
{
    if (!m_session)
        return;
    m_session = false;
    m_data.database().rollback();
    m_changes.clear();
    refreshTables();
}

// Replays the changes from mailbox: "a" with a→b and b→c gives "c"; a delete on the way gives
// nothing; an untouched name comes back as it was.
std::optional<QString> CustomMailboxes::follow(const QString &mailbox) const
{
    QString name = mailbox;
    for (const Change &c : m_changes) {
        if (c.from != name)
            continue;
        if (c.to.isEmpty())
            return std::nullopt;
        name = c.to;
    }
    return name;
}

} // namespace bf
