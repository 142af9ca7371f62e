// bfmail-tool backup / restore / archive: the backup commands of the program
// without windows, and the archive component on any files.
//
//   backup DIR FOLDER [--level L] [--max-size BYTES]
//   restore DIR ARCHIVE
//   archive create ARCHIVE FILE-OR-MASK... [--level L] [--max-size BYTES] [--title TEXT]
//   [--file-ids] archive list ARCHIVE          one line per entry: name, date, size (tab-separated)
//   archive extract ARCHIVE FOLDER
//
// L is 0 to 9 or fastest, none, default, max. Progress goes to standard error
// when it is a terminal; a question (the next volume) is never asked.
#include "backup/StoreBackup.h"
#include "backup/TBackupFile.h"
#include "common/Error.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace bf;

namespace
{

// Runs the backup, restore and archive commands, which BF_TOOL_COMMAND registers at the end. Each
// handler checks its arguments, fills one TBackupFile with the level and volume size from
// applyOptions and with the callbacks from connectOutput, and then hands it to StoreBackup
// (backup, restore) or calls it directly (archive). The option objects live at namespace scope so
// that every parser reuses them. Exit status is 0 on success, 1 when the operation fails and 2 for
// a bad option value; a missing store or file throws Error.
const QCommandLineOption LevelOption(QStringLiteral("level"), QStringLiteral("Compression level."),
                                     QStringLiteral("L"));
const QCommandLineOption MaxSizeOption(QStringLiteral("max-size"),
                                       QStringLiteral("Bytes per volume."),
                                       QStringLiteral("BYTES"));
const QCommandLineOption TitleOption(QStringLiteral("title"), QStringLiteral("Archive title."),
                                     QStringLiteral("TEXT"));
const QCommandLineOption FileIdsOption(QStringLiteral("file-ids"),
                                       QStringLiteral("Add the file identification list."));

// Parses the command's arguments; false (after a usage message) when they
// do not fit.
bool parse(QCommandLineParser &parser, const QStringList &args,
           const QList<QCommandLineOption> &options)
{
    // With this mode a single-dash word such as -level is read as the long option, not as letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
    // The program name goes first because QCommandLineParser::parse treats the first element as
    // the program and skips it.
    if (!parser.parse(QStringList{QStringLiteral("bfmail-tool")} + args)) {
        tool::writeErr(parser.errorText());
        return false;
    }
    return true;
}

// Applies --level and --max-size; false with a message for a bad value.
bool applyOptions(const QCommandLineParser &parser, TBackupFile &bf, TCompressionLevel &level,
                  qint32 &maxSize)
{
    if (parser.isSet(LevelOption)) {
        const QString v = parser.value(LevelOption).toLower();
        bool number = false;
        const int n = v.toInt(&number);
        // A number goes straight to zlib and leaves level as the caller set it, while a name sets
        // level instead. For example, "--level 5" calls setZlibLevel(5) and backup keeps clMax,
        // "MAX" is lowered to "max" and gives clMax, and "10" reads as a number but fails the
        // range, matches no name and is refused.
        if (number && n >= 0 && n <= 9) {
            bf.setZlibLevel(n);
        } else if (v == QLatin1String("fastest")) {
            level = clFastest;
        } else if (v == QLatin1String("none")) {
            level = clNone;
        } else if (v == QLatin1String("default")) {
            level = clDefault;
        } else if (v == QLatin1String("max")) {
            level = clMax;
        } else {
            tool::writeErr(
                QStringLiteral("bfmail-tool: --level takes 0 to 9, fastest, none, default or max"));
            return false;
        }
    }
    if (parser.isSet(MaxSizeOption)) {
        bool ok = false;
        // toInt fails for text that is not a number or is out of int range.
        const int n = parser.value(MaxSizeOption).toInt(&ok);
        if (!ok) {
            tool::writeErr(QStringLiteral("bfmail-tool: --max-size takes a number of bytes"));
            return false;
        }
        maxSize = n;
    }
    return true;
}

// Errors to standard error; progress too, when someone watches it.
void connectOutput(TBackupFile &bf)
{
    bf.OnError = [](int, const QString &text) { tool::writeErr(text); };
    // Descriptor 2 is standard error, so redirected output gets only the error texts and no
    // progress lines.
    if (::isatty(2)) {
        // The last shown percent sits behind a shared_ptr so it survives between calls of the
        // copied lambda. Repeats are dropped, so 42, 42, 43 prints two updates.
        auto last = std::make_shared<int>(-1);
        bf.OnProgress = [last](const QString &name, int percent, bool &) {
            if (percent == *last)
                return;
            *last = percent;
            // "\r" returns to the line start and "\033[K" clears what remains, so each update
            // overwrites the last. The bool& argument is ignored, so progress never cancels.
            std::fprintf(stderr, "\r%3d%% %s\033[K", percent, QFile::encodeName(name).constData());
            if (percent == 100)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
}

// Throws Error unless FOLDER holds the store's database file.
void requireStore(const QString &folder)
{
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(folder));
}

int backupCommand(const QStringList &args)
{
    QCommandLineParser parser;
    // Exactly two positionals are accepted, the store folder and the destination.
    if (!parse(parser, args, {LevelOption, MaxSizeOption}) ||
        parser.positionalArguments().size() != 2)
        return tool::usageError(QStringLiteral("backup"));
    const QString folder = parser.positionalArguments()[0];
    requireStore(folder);
    TBackupFile bf;
    // These are the store backup's defaults; archive create starts from clFastest and 0 instead.
    TCompressionLevel level = clMax;
    qint32 maxSize = StoreBackup::VolumeSize;
    if (!applyOptions(parser, bf, level, maxSize))
        return 2;
    connectOutput(bf);
    TDataForm data(folder);
    StoreBackup backup(data, bf);
    // StoreBackup::archivePath derives the file name from the destination and today's date, and
    // the absolute form of that name is printed on success.
    const QString archive =
        StoreBackup::archivePath(parser.positionalArguments()[1], QDate::currentDate());
    if (!backup.createBackup(archive, level, maxSize)) {
        tool::writeErr(StoreBackup::backupFailedText());
        return 1;
    }
    tool::writeOut(QFileInfo(archive).absoluteFilePath() + QLatin1Char('\n'));
    return 0;
}

int restoreCommand(const QStringList &args)
{
    // restore takes no options, so args is used as it stands.
    if (args.size() != 2)
        return tool::usageError(QStringLiteral("restore"));
    requireStore(args[0]);
    // The backup check runs before the existence check, so a path that fails it gets
    // notBackupFileText even when it is absent.
    if (!StoreBackup::looksLikeBackup(args[1])) {
        tool::writeErr(StoreBackup::notBackupFileText());
        return 1;
    }
    if (!QFileInfo::exists(args[1]))
        throw Error(QStringLiteral("The backup \"%1\" does not exist.").arg(args[1]));
    TDataForm data(args[0]);
    TBackupFile bf;
    connectOutput(bf);
    StoreBackup backup(data, bf);
    // restoreBackup fills this list, and restoreDoneText reports it.
    QStringList leftAlone;
    if (!backup.restoreBackup(args[1], &leftAlone)) {
        tool::writeErr(StoreBackup::restoreFailedText());
        return 1;
    }
    tool::writeOut(StoreBackup::restoreDoneText(leftAlone) + QLatin1Char('\n'));
    return 0;
}

int archiveCommand(const QStringList &args)
{
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    QCommandLineParser parser;
    TBackupFile bf;
    // Output is connected before the subcommand is chosen, so create, list and extract all report
    // errors.
    connectOutput(bf);
    if (sub == QLatin1String("create")) {
        // At least two positionals are needed: the archive, then one or more files or masks.
        if (!parse(parser, rest, {LevelOption, MaxSizeOption, TitleOption, FileIdsOption}) ||
            parser.positionalArguments().size() < 2)
            return tool::usageError(QStringLiteral("archive"));
        TCompressionLevel level = clFastest;
        qint32 maxSize = 0;
        if (!applyOptions(parser, bf, level, maxSize))
            return 2;
        // Here the level and size go onto bf's fields directly; maxSize stays 0 unless --max-size
        // is given.
        bf.CompressionLevel = level;
        bf.MaxSize = maxSize;
        bf.BackupTitle = parser.value(TitleOption);
        bf.SaveFileID = parser.isSet(FileIdsOption);
        const QStringList positional = parser.positionalArguments();
        // The first positional is the archive and the rest are what goes into it.
        return bf.Backup(positional.mid(1), positional.first()) ? 0 : 1;
    }
    // list and extract take no options; extra words fall through to the usage error.
    if (sub == QLatin1String("list") && rest.size() == 1) {
        QString out;
        for (const TBackupFile::Entry &e : bf.listArchive(rest[0])) {
            // A DOS date that does not convert is printed as its raw number.
            const QDateTime when = TBackupFile::fromDosDateTime(e.dosDate);
            out += e.name + QLatin1Char('\t') +
                   (when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   : QString::number(e.dosDate)) +
                   QLatin1Char('\t') + QString::number(e.size) + QLatin1Char('\n');
        }
        tool::writeOut(out);
        return 0;
    }
    if (sub == QLatin1String("extract") && rest.size() == 2) {
        if (!QFileInfo::exists(rest[0]))
            throw Error(QStringLiteral("The archive \"%1\" does not exist.").arg(rest[0]));
        return bf.Restore(rest[0], rest[1]) ? 0 : 1;
    }
    // Reached for an empty or unknown subcommand and for a wrong count of arguments.
    return tool::usageError(QStringLiteral("archive"));
}

} // namespace

BF_TOOL_COMMAND("backup", "DIR FOLDER [--level 0-9|fastest|none|default|max] [--max-size BYTES]",
                backupCommand);
BF_TOOL_COMMAND("restore", "DIR ARCHIVE", restoreCommand);
BF_TOOL_COMMAND("archive",
                "create ARCHIVE FILE-OR-MASK... [--level L] [--max-size BYTES] [--title TEXT] "
                "[--file-ids] | list ARCHIVE | extract ARCHIVE FOLDER",
                archiveCommand);
