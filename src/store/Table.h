#pragma once

#include "store/Filter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace bf
{

class Database;
class Statement;

// A table object: a static snapshot of one database table's rows (those the
// filter lets through while filtering is on), a current row, and the edits of
// that row. The snapshot holds only the row keys in table order; column values
// are read when asked for, so a mailbox of 100,000 messages opens at once.
// After a filter change the keys are read when next needed, so setting and
// clearing a filter to read one row does not read every key of the table.
//
// Column names are matched without regard to case. Operations on a closed
// table throw bf::Error ("Cannot perform this operation on a closed dataset").
// Every post writes and commits before it returns.
class Table
{
public:
    Table(Database &db, const QString &tableName);
    ~Table();

    void setTableName(const QString &name); // closes the table
    const QString &tableName() const { return m_tableName; }

    void open();
    // Opens the table with a snapshot the caller has just read itself: the
    // keys of every row the filter lets through, in key order (a listing
    // that scans every row anyway saves the second scan). Throws like open().
    void openWithSnapshot(const QList<qint64> &keys);
    // Opens the table and leaves its snapshot to be read when first needed: a
    // listing that reads every key on a connection of its own hands them in
    // with offerSnapshot() instead of the table reading them a second time.
    // Throws like open().
    void openDeferred();
    // Takes keys (in key order) as the snapshot of a table opened with
    // openDeferred() that has not read its own since, nor been filtered; the
    // caller read them from the store as it was when the table was opened.
    // Returns false, changing nothing, in every other case.
    bool offerSnapshot(const QList<qint64> &keys);
    void close();
    bool isOpen() const { return m_open; }
    // True when the snapshot's keys have been read (or handed in); until
    // then the table keeps no values of a current row either.
    bool keysRead() const { return m_keysLoaded; }

    void setFilter(const Filter &filter);
    const Filter &filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Clears the filter and switches filtering off in one step.
    void clearFilter();

    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    // Zero-based position of the current row, -1 when there is none.
    int position() const { return m_pos; }
    void moveTo(int position);
    // Makes the row with this key current; false when it is not in the snapshot.
    bool locateKey(qint64 key);
    // The key (row id) of the current row; for mailbox tables this is ID.
    qint64 currentKey() const;

    QVariant value(const QString &column) const;
    QString asString(const QString &column) const;
    qint64 asInteger(const QString &column) const;
    bool asBool(const QString &column) const;

    void setValue(const QString &column, const QVariant &value);
    void setString(const QString &column, const QString &value) { setValue(column, value); }
    void setInteger(const QString &column, qint64 value) { setValue(column, value); }
    void setBool(const QString &column, bool value) { setValue(column, value); }

    // A new empty row becomes current; post() or refresh() stores it.
    void insert();
    // Starts editing the current row (setValue does this by itself).
    void edit();
    // Writes the pending insert or edit; a new row is then current, with the
    // key the store gave it.
    void post();
    void cancel();
    bool editing() const { return m_state != State::Browse; }
    // Deletes the current row; the following row is then current, or the
    // preceding one when the last row was deleted.
    void deleteRow();
    // Posts what is pending, then re-reads the table keeping the same row current.
    void refresh();

private:
    enum class State { Browse, Insert, Edit };

    void requireOpen() const;
    // The key query for the table and the filter, prepared and bound; throws
    // the store's error when the table or a filter column does not exist.
    std::unique_ptr<Statement> keyQuery() const;
    void loadKeys() const;
    // The snapshot's keys, read now if they were not yet.
    const QList<qint64> &keys() const;
    // Forgets the keys; the next use reads them anew.
    void reloadKeysLater();
    void loadCurrent() const;
    QString keyColumn() const;

    Database &m_db;
    QString m_tableName;
    bool m_open = false;
    Filter m_filter;
    bool m_filtered = false;

    mutable QList<qint64> m_keys;
    mutable bool m_keysLoaded = false;
    // Opened by openDeferred(), and the keys not read since.
    mutable bool m_deferred = false;
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;

    State m_state = State::Browse;
    QHash<QString, QVariant> m_pending; // lower-cased column -> value

    mutable qint64 m_cachedKey = -1;
    mutable bool m_cacheValid = false;
    mutable QHash<QString, QVariant> m_cache; // lower-cased column -> value
    mutable std::unique_ptr<Statement> m_rowQuery;
};

} // namespace bf
