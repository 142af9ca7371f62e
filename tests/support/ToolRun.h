#pragma once

// Runs bfmail-tool (the program named by BF_TOOL) as a user runs it, and keeps
// its exit code and what it printed on standard output and standard error.

#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int code;
    QString out;
    QString err;
};

inline Run tool(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("BF_TOOL"), args);
    if (!p.waitForFinished(60000))
        return {-1, QString(), QStringLiteral("did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
