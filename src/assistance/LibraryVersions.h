#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace bf
{

// The versions of the libraries the running program uses, as they report
// themselves at run time (not the headers it was built with).
namespace LibraryVersions
{

// ("Qt", "6.4.2"), ("SQLite", ...), ("OpenSSL", ...), ("zlib", ...), ("GMime", ...)
QList<QPair<QString, QString>> all();

} // namespace LibraryVersions

} // namespace bf
