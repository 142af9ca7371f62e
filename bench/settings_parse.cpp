// Times reading and writing a large settings file: bench_settings_parse [SECTIONS]
//
// Writes a MailClient.ini of SECTIONS account sections (default 60,000, ten
// keys each, with a comment line now and then), then times, each on a fresh
// settings object: the first read (which parses the file), reads spread over
// the file, one write (which rewrites the whole file), and the attachment skip
// list with FileTypeCount 1,000,000 and three entries. Beside it, Qt's own INI
// reader (QSettings) opens the same file and reads the same keys.
#include "retrieval/TransferRule.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

using namespace bf;

static void report(const char *what, qint64 ns)
{
    std::printf("%-52s %10.3f ms\n", what, double(ns) / 1e6);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int sections = argc > 1 ? QByteArray(argv[1]).toInt() : 60000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MailClient.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text = "[Accounts]\r\nAccCount=" + QByteArray::number(sections) + "\r\n\r\n";
        text += "[SkipAttachments]\r\nFileTypeCount=1000000\r\n0=pif\r\n1=bat\r\n2=scr\r\n\r\n";
        for (int i = 1; i <= sections; ++i) {
            const QByteArray n = QByteArray::number(i);
            if (i % 100 == 0)
                text += "; accounts from " + n + "\r\n";
            text += "[" + n + "]\r\nRealN=User " + n + "\r\nEM=user" + n + "@example.org\r\n"
                    "UserNa=user" + n + "\r\nPW=194*196*198*\r\nIS=pop.example.org\r\n"
                    "OS=smtp.example.org\r\nIP=110\r\nOP=25\r\nIsPop=1\r\nIsSSL=0\r\n\r\n";
        }
        f.write(text);
        std::printf("%d sections, %lld bytes\n", sections, (long long)text.size());
    }
    const int reads = 1000;
    auto keyOf = [&](int i) { return QString::number(1 + qint64(i) * 7919 % sections); };
    QElapsedTimer t;

    {
        Settings s(path);
        t.start();
        const QString last = s.readString(QString::number(sections), QStringLiteral("EM"), QString());
        report("first read (parses the file)", t.nsecsElapsed());
        if (last.isEmpty())
            return 2;
        t.start();
        for (int i = 0; i < reads; ++i)
            s.readString(keyOf(i), QStringLiteral("UserNa"), QString());
        report("1,000 reads spread over the file", t.nsecsElapsed());
        t.start();
        s.writeString(QString::number(sections / 2), QStringLiteral("RealN"), QStringLiteral("New"));
        report("one write (rewrites the file)", t.nsecsElapsed());
    }
    {
        Settings s(path);
        s.readString(QStringLiteral("Accounts"), QStringLiteral("AccCount"), QString());
        t.start();
        const QStringList skip = readSkipList(s);
        report("skip list, FileTypeCount 1,000,000", t.nsecsElapsed());
        if (skip.size() != 3)
            return 3;
    }
    {
        t.start();
        QSettings q(path, QSettings::IniFormat);
        const QString last = q.value(QString::number(sections) + QStringLiteral("/EM")).toString();
        report("peer QSettings: open and first read", t.nsecsElapsed());
        t.start();
        for (int i = 0; i < reads; ++i)
            q.value(keyOf(i) + QStringLiteral("/UserNa"));
        report("peer QSettings: 1,000 reads", t.nsecsElapsed());
        if (last.isEmpty())
            return 4;
    }
    return 0;
}
