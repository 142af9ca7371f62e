#pragma once

#include <QDateTime>
#include <QString>

namespace bf
{

// File chores around the store file that the start-up, the check and the
// repair share.
namespace StoreFiles
{

// A free name beside path for a file kept aside: path + "." + tag + "-" +
// the date ("bfMail.mdb.damaged-2024-05-01"), with "-2", "-3", ... added when
// that name is taken already.
QString asideName(const QString &path, const QString &tag, const QDate &date);

// The files the engine keeps beside a store: its log, its shared memory
// and its rollback journal.
QStringList engineFiles(const QString &path);

// Removes the store's engine files; used only for files nothing else holds.
void removeEngineFiles(const QString &path);

// True when the store's log holds something (changes not yet copied into
// the file itself).
bool hasLog(const QString &path);

// Makes a rename or a new file in folder durable.
bool syncFolder(const QString &folder);

// Makes the content of the file durable.
bool syncFile(const QString &path);

} // namespace StoreFiles

} // namespace bf
