#pragma once

#include "backup/TBackupFile.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace bf
{

class TDataForm;

// Backing up the message store into an archive and putting it back, with
// the archive component the caller owns. Only the store file is archived;
// the attachments folder and the settings file are not.
class StoreBackup
{
public:
    // Bytes per archive volume.
    static constexpr qint32 VolumeSize = 999474560;

    // "bfMail_" + day-month-year without leading zeros + "_Backup.bak".
    static QString archiveFileName(const QDate &date);
    // The archive's full name in a chosen folder; a folder that does not
    // exist gives the user's home folder instead.
    static QString archivePath(const QString &folder, const QDate &date);
    // The test a chosen file must pass before a restore: ".bak" in exactly
    // these capitals somewhere in the path.
    static bool looksLikeBackup(const QString &path)
    {
        return path.contains(QLatin1String(".bak"));
    }

    // The message texts of the two commands.
    static QString backupDoneText(const QString &archive);
    static QString backupFailedText();
    static QString restoreQuestion();
    static QString notBackupFileText();
    static QString restoreDoneText(const QStringList &leftAlone);
    static QString restoreFailedText();

    StoreBackup(TDataForm &data, TBackupFile &component) : m_data(data), m_component(component) {}

    // Archives a consistent snapshot of the open store (everything committed
    // so far, also what is only in the log) under the store file's name, at
    // level 9 in volumes of VolumeSize. The store stays open and usable.
    // Returns the component's result: false after an error it has reported,
    // or a cancelled run. Throws bf::Error when the snapshot cannot be made.
    // The level and volume size may be changed for scripts.
    bool createBackup(const QString &archive, TCompressionLevel level = clMax,
                      qint32 volumeSize = VolumeSize);

    // Puts the store of an archive in place of the open one. The archive's
    // store file is unpacked beside the store under a temporary name and
    // checked (a database of ours, intact); only then is the store closed,
    // the file renamed over bfMail.mdb and the store opened again. Entries
    // other than the store file are left alone and named in *leftAlone.
    // Returns false after an error the component reported or a cancelled
    // run; throws bf::Error for a damaged archive or one without a usable
    // store. In every failure the old store stays in place and open.
    bool restoreBackup(const QString &archive, QStringList *leftAlone = nullptr);

private:
    TDataForm &m_data;
    TBackupFile &m_component;
};

} // namespace bf
