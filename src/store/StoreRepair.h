#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace bf
{

// Repairs a damaged store: every row of every table that can still be read
// is copied into a new store, the new store is checked, the damaged file is
// kept aside as "bfMail.mdb.damaged-<date>" and the new store takes its place
// in one rename. The damaged file is only ever read.
//
// Rows are read in key order. Where a read fails on a damaged page, the
// repair finds the next key that can be reached again and goes on from
// there; a row whose key can be read but some of whose columns cannot is
// kept with what could be read (counted as incomplete). Rows are counted
// lost by the keys that were passed over: since a message's ID is its key,
// this is exact for mailboxes from which nothing was deleted in the damaged
// stretch, and at most that many otherwise.
//
// The store must not be open elsewhere while it is repaired (the program
// closes its own connection first).
class StoreRepair
{
public:
    struct TableResult {
        QString table;
        qint64 saved = 0;
        qint64 lost = 0;
        qint64 incomplete = 0;   // saved with some columns unreadable
        bool tailLost = false;   // the table's last rows could not be reached
        qint64 lastSaved = 0;    // the last key saved before a lost tail
        bool unreadable = false; // nothing of the table could be read
        QString line() const;    // "InMBX: 291 rows saved, 9 rows lost"
    };
    struct Report {
        QList<TableResult> tables;
        QString damagedCopy; // where the old file was kept
        qint64 saved() const;
        qint64 lost() const;
    };

    // Called before each table and every few hundred rows: the table's index,
    // the number of tables and the table's name.
    using Progress = std::function<void(int index, int count, const QString &table)>;

    explicit StoreRepair(const QString &programFolder);

    void setDate(const QDate &date) { m_date = date; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Runs the repair. Throws bf::Error when the new store cannot be made or
    // checked, or the files cannot be swapped; the damaged file is then still
    // in place and unchanged, and the half-made new store is removed.
    Report run();

    // The name under which the new store is built beside the old one.
    QString buildPath() const;

private:
    QString m_folder;
    QDate m_date;
    Progress m_progress;
};

} // namespace bf
