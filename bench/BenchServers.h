#pragma once

// Shared by the benchmarks that run against the real test servers: reading
// the servers' env file and the common command-line options.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

namespace bench {

// The KEY='VALUE' lines written by scripts/test-servers.sh.
inline QHash<QString, QString> readEnv(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString value = line.mid(eq + 1);
        if (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq), value);
    }
    return values;
}

// --env FILE, the user option (its name given by the caller), --count, --size;
// then the chosen user's name and password from the env file.
struct Options {
    QHash<QString, QString> env;
    QString userKey;
    QString user;
    QString password;
    int count = 50;
    int size = 100000;

    QString value(const QString &key) const { return env.value(QStringLiteral("BF_") + key); }
};

inline Options readOptions(const QStringList &args, const QString &userOption,
                           const QString &defaultUser, const char *usage)
{
    Options o;
    o.userKey = defaultUser;
    QString envPath;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--env"))
            envPath = args[i + 1];
        else if (args[i] == userOption)
            o.userKey = args[i + 1];
        else if (args[i] == QLatin1String("--count"))
            o.count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--size"))
            o.size = args[i + 1].toInt();
    }
    if (envPath.isEmpty())
        qFatal("%s", usage);
    o.env = readEnv(envPath);
    o.user = o.value(o.userKey + QStringLiteral("_USER"));
    o.password = o.value(o.userKey + QStringLiteral("_PASS"));
    return o;
}

} // namespace bench
