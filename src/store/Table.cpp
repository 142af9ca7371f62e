/*
 * Gives cursor-style access to one database table through a sorted snapshot of its rowids, read
 * lazily by keys() from the query keyQuery() builds (filtered only while filtering is on). One of
 * the three open methods must run before any navigation; each sets the position to 0 without
 * reading the keys, and eof() or recordCount() then reads them if they are still missing. Column
 * values are fetched per current key through one prepared statement and cached until the key
 * changes or a write invalidates them. Edits are collected in m_pending in the Insert or Edit
 * state and written by post(), which also keeps the snapshot sorted so that locateKey()'s binary
 * search stays valid.
 */
#include "Table.h"

#include "common/Error.h"
#include "store/Database.h"

#include <algorithm>

namespace bf
{

Table::Table(Database &db, const QString &tableName) : m_db(db), m_tableName(tableName)
{
}

Table::~Table() = default;

void Table::requireOpen() const
{
    if (!m_open)
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."));
}

void Table::setTableName(const QString &name)
{
    // Closing first ensures that keys and the prepared row query of the old table are never used
    // against the new one.
    close();
    m_tableName = name;
}

void Table::open()
{
    // Opening an open table does not re-read its keys; refresh() does that.
    if (m_open)
        return;
    m_rowQuery.reset();
    m_cacheValid = false;
    // If this throws (missing table or filter column), m_open stays false and the table remains
    // closed.
    loadKeys();
    m_open = true;
    first();
}

void Table::openWithSnapshot(const QList<qint64> &keys)
{
    if (m_open)
        return;
    m_rowQuery.reset();
    m_cacheValid = false;
    // The statement is built only to check that the table exists and is then discarded. The given
    // keys are taken as they are, so they must be ascending for locateKey and post.
    keyQuery(); // the table (and the filter's columns) must exist
    m_keys = keys;
    m_keysLoaded = true;
    m_open = true;
    first();
}

void Table::openDeferred()
{
    if (m_open)
        return;
    m_rowQuery.reset();
    m_cacheValid = false;
    keyQuery(); // the table (and the filter's columns) must exist
    m_keys.clear();
    m_keysLoaded = false;
    // Marks the table so that offerSnapshot() accepts keys until the table reads its own.
    m_deferred = true;
    m_open = true;
    first();
}

bool Table::offerSnapshot(const QList<qint64> &keys)
{
    // Refused when the table is closed, was not opened deferred, already has keys, or is filtered,
    // since keys read without the filter would not match.
    if (!m_open || !m_deferred || m_keysLoaded || m_filtered)
        return false;
    m_keys = keys;
    m_keysLoaded = true;
    m_deferred = false;
    m_cacheValid = false;
    return true;
}

void Table::close()
{
    m_open = false;
    // Pending edits are discarded, not posted.
    m_deferred = false;
    m_keys.clear();
    m_keysLoaded = false;
    m_pos = -1;
    m_state = State::Browse;
    m_pending.clear();
    m_cacheValid = false;
    m_rowQuery.reset();
}

std::unique_ptr<Statement> Table::keyQuery() const
{
    QString sql = QStringLiteral("SELECT rowid FROM ") + Database::quoteIdentifier(m_tableName);
    // With filtering on but an empty filter, every row is selected.
    const bool useFilter = m_filtered && !m_filter.isEmpty();
    if (useFilter) {
        QStringList where;
        int i = 1;
        // Each condition becomes column = ?n and the conditions are joined with AND, e.g.
        // conditions on MbxID and MSGID give "WHERE MbxID = ?1 AND MSGID = ?2" (names quoted). The
        // values are bound in the same order below.
        for (const Filter::Condition &c : m_filter.conditions())
            where.append(Database::quoteIdentifier(c.column) + QStringLiteral(" = ?") +
                         QString::number(i++));
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    // Ascending rowid order is what the lower_bound searches in locateKey and post rely on.
    sql += QStringLiteral(" ORDER BY rowid");
    auto st = std::make_unique<Statement>(m_db, sql);
    if (useFilter) {
        int i = 1;
        for (const Filter::Condition &c : m_filter.conditions())
            st->bind(i++, c.value);
    }
    return st;
}

void Table::loadKeys() const
{
    const std::unique_ptr<Statement> st = keyQuery();
    QList<qint64> keys;
    while (st->step())
        keys.append(st->integer(0));
    // Reading its own keys ends the deferred state, so a later offerSnapshot() is refused.
    m_keys = std::move(keys);
    m_keysLoaded = true;
    m_deferred = false;
    m_cacheValid = false;
}

const QList<qint64> &Table::keys() const
{
    // Lazy read: the first navigation or count after a deferred open or a filter change triggers
    // the scan.
    if (!m_keysLoaded)
        loadKeys();
    return m_keys;
}

void Table::reloadKeysLater()
{
    // Building the query here makes a bad filter column fail in setFilter or setFiltered instead
    // of at some later read.
    keyQuery(); // a filter on a column that does not exist fails here
    m_keys.clear();
    m_keysLoaded = false;
    m_deferred = false;
    m_cacheValid = false;
}

void Table::setFilter(const Filter &filter)
{
    m_filter = filter;
    // The new filter takes effect at once only while the table is open and filtering is on;
    // otherwise it is stored for later.
    if (m_open && m_filtered) {
        reloadKeysLater();
        first();
    }
}

void Table::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (m_open) {
        reloadKeysLater();
        first();
    }
}

void Table::clearFilter()
{
    // Computed before the fields are reset, because afterwards m_filtered is always false.
    const bool reload = m_open && m_filtered;
    m_filter = Filter();
    m_filtered = false;
    if (reload) {
        reloadKeysLater();
        first();
    }
}

void Table::first()
{
    requireOpen();
    // Position 0 on an empty snapshot is also past the end, so eof() is then true.
    m_pos = 0;
}

void Table::last()
{
    requireOpen();
    // For an empty snapshot the position becomes 0; for three keys it becomes 2.
    m_pos = keys().isEmpty() ? 0 : int(keys().size()) - 1;
}

void Table::next()
{
    requireOpen();
    // Stops at size, one past the last row, e.g. with 3 keys the position goes from 2 to 3 and
    // stays at 3.
    if (m_pos < keys().size())
        ++m_pos;
}

void Table::prior()
{
    requireOpen();
    // Stops at -1, the position before the first row.
    if (m_pos >= 0)
        --m_pos;
}

bool Table::eof() const
{
    requireOpen();
    // An empty snapshot is both eof and bof at any position.
    return keys().isEmpty() || m_pos >= keys().size();
}

bool Table::bof() const
{
    requireOpen();
    return keys().isEmpty() || m_pos < 0;
}

int Table::recordCount() const
{
    requireOpen();
    return int(keys().size());
}

void Table::moveTo(int position)
{
    requireOpen();
    // Clamped to -1..size, e.g. moveTo(9) on 5 keys gives 5, i.e. eof.
    m_pos = std::clamp(position, -1, int(keys().size()));
}

bool Table::locateKey(qint64 key)
{
    requireOpen();
    // Binary search over the ascending keys: in {3,7,12}, key 7 gives position 1; key 8 finds 12,
    // does not match, and leaves the position unchanged.
    const auto it = std::lower_bound(keys().begin(), keys().end(), key);
    if (it == keys().end() || *it != key)
        return false;
    m_pos = int(it - keys().begin());
    return true;
}

qint64 Table::currentKey() const
{
    requireOpen();
    if (m_pos < 0 || m_pos >= keys().size())
        throw Error(
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return keys()[m_pos];
}

void Table::loadCurrent() const
{
    const qint64 key = currentKey();
    // The row is re-read only when the key changes or a write has invalidated the cache.
    if (m_cacheValid && m_cachedKey == key)
        return;
    if (!m_rowQuery)
        m_rowQuery = std::make_unique<Statement>(m_db, QStringLiteral("SELECT * FROM ") +
                                                           Database::quoteIdentifier(m_tableName) +
                                                           QStringLiteral(" WHERE rowid = ?1"));
    m_cache.clear();
    m_rowQuery->bind(1, key);
    // A key whose row has since been deleted gives an empty cache, so value() returns an invalid
    // QVariant instead of throwing.
    if (m_rowQuery->step()) {
        for (int i = 0; i < m_rowQuery->columnCount(); ++i)
            m_cache.insert(m_rowQuery->columnName(i).toLower(), m_rowQuery->value(i));
    }
    // Resetting lets the same prepared statement be bound again for the next key.
    m_rowQuery->reset();
    m_cachedKey = key;
    m_cacheValid = true;
}

QVariant Table::value(const QString &column) const
{
    requireOpen();
    const QString c = column.toLower();
    if (m_state != State::Browse) {
        const auto it = m_pending.constFind(c);
        if (it != m_pending.constEnd())
            return *it;
        // A new row has no stored values, so columns not set yet read as null instead of falling
        // through to the previous current row.
        if (m_state == State::Insert)
            return QVariant();
    }
    loadCurrent();
    return m_cache.value(c);
}

QString Table::asString(const QString &column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

qint64 Table::asInteger(const QString &column) const
{
    const QVariant v = value(column);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // A value that cannot be converted, including null, reads as 0.
    return ok ? n : 0;
}

bool Table::asBool(const QString &column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QString) {
        // " TRUE " and "2" are true; "yes" and "0" are false, because any text other than "true"
        // is parsed as a number.
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return s.toLongLong() != 0;
    }
    return v.toLongLong() != 0;
}

void Table::setValue(const QString &column, const QVariant &value)
{
    requireOpen();
    if (m_state == State::Browse)
        edit();
    m_pending.insert(column.toLower(), value);
}

void Table::insert()
{
    requireOpen();
    // A pending insert or edit is written before the new row starts.
    if (m_state != State::Browse)
        post();
    m_state = State::Insert;
    m_pending.clear();
}

void Table::edit()
{
    requireOpen();
    if (m_state != State::Browse)
        return;
    // Throws unless the position is on a row.
    currentKey(); // there must be a row to edit
    m_state = State::Edit;
    m_pending.clear();
}

void Table::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    QStringList columns;
    QList<QVariant> values;
    // Columns and values come from a single pass over the hash, so they stay paired whatever the
    // hash order is.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        columns.append(Database::quoteIdentifier(it.key()));
        values.append(it.value());
    }
    const QString table = Database::quoteIdentifier(m_tableName);
    if (m_state == State::Insert) {
        QString sql;
        if (columns.isEmpty()) {
            // With no column set, the table's defaults fill the whole row.
            sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 1; i <= columns.size(); ++i)
                marks.append(QLatin1Char('?') + QString::number(i));
            sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                  columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                  marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // Loads a still-unread snapshot before the INSERT; loaded afterwards, it would already
        // contain the new key, and the insert below would add it a second time.
        keys(); // the snapshot as it was before this row
        Statement st(m_db, sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        st.exec();
        const qint64 key = m_db.lastInsertRowId();
        // Inserting at the lower_bound position keeps the keys sorted and makes the new row
        // current.
        const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        m_pos = int(it - m_keys.begin());
        m_keys.insert(it, key);
    } else {
        const qint64 key = currentKey();
        // An edit with nothing pending writes nothing.
        if (!columns.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < columns.size(); ++i)
                sets.append(columns[i] + QStringLiteral(" = ?") + QString::number(i + 1));
            Statement st(m_db, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                   sets.join(QLatin1Char(',')) +
                                   QStringLiteral(" WHERE rowid = ?") +
                                   QString::number(columns.size() + 1));
            for (int i = 0; i < values.size(); ++i)
                st.bind(i + 1, values[i]);
            // The key is bound after the values, e.g. two columns give "SET a = ?1,b = ?2 WHERE
            // rowid = ?3".
            st.bind(int(values.size()) + 1, key);
            st.exec();
        }
    }
    m_state = State::Browse;
    m_pending.clear();
    // The next read fetches the stored row, including any defaults the store filled in.
    m_cacheValid = false;
}

void Table::cancel()
{
    m_state = State::Browse;
    m_pending.clear();
}

void Table::deleteRow()
{
    requireOpen();
    // A row still being inserted has not been stored, so it is dropped without a DELETE.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    // Throws when there is no current row; otherwise the keys are loaded and m_pos is valid for
    // the removeAt below.
    const qint64 key = currentKey();
    Statement st(m_db, QStringLiteral("DELETE FROM ") + Database::quoteIdentifier(m_tableName) +
                           QStringLiteral(" WHERE rowid = ?1"));
    st.bind(1, key);
    st.exec();
    m_keys.removeAt(m_pos);
    // With keys {3,7,12}, deleting at position 2 leaves {3,7} and moves to position 1; deleting at
    // position 0 keeps position 0, which now holds 7.
    if (m_pos >= m_keys.size() && !m_keys.isEmpty())
        m_pos = int(m_keys.size()) - 1;
    m_cacheValid = false;
}

void Table::refresh()
{
    requireOpen();
    // Pending changes are written first, so they survive the reload.
    post();
    const bool hadRow = m_pos >= 0 && m_pos < keys().size();
    const qint64 key = hadRow ? m_keys[m_pos] : -1;
    const int oldPos = m_pos;
    loadKeys();
    // If the old row is gone, the old position is clamped: keys {3,7,12} at position 1, with 7
    // deleted elsewhere, become {3,12}, and position 1 now shows 12. An empty table gives position
    // 0.
    if (!hadRow || !locateKey(key))
        m_pos = std::clamp(oldPos, 0, std::max(0, int(m_keys.size()) - 1));
}

} // namespace bf
