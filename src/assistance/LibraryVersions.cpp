/*
 * Asks each library for its version at run time and returns name and version pairs in a fixed
 * order.
 */
#include "LibraryVersions.h"

#include "retrieval/GMimeInclude.h"

#include <openssl/crypto.h>
#include <sqlite3.h>
#include <zlib.h>

#include <QtGlobal>

namespace bf::LibraryVersions
{

QList<QPair<QString, QString>> all()
{
    // OpenSSL_version(OPENSSL_VERSION) reads "OpenSSL 3.0.11 19 Sep 2023".
    QString openssl = QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
    // The prefix "OpenSSL " is eight characters, so mid(8) keeps only what follows it; a string
    // without that prefix is kept whole.
    if (openssl.startsWith(QLatin1String("OpenSSL ")))
        openssl = openssl.mid(8);
    // GMime gives its version as three separate numbers, which are joined here with dots.
    const QString gmime = QStringLiteral("%1.%2.%3")
                              .arg(gmime_major_version)
                              .arg(gmime_minor_version)
                              .arg(gmime_micro_version);
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion())},
        {QStringLiteral("OpenSSL"), openssl},
        {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion())},
        {QStringLiteral("GMime"), gmime},
    };
}

} // namespace bf::LibraryVersions
