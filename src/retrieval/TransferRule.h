#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

class Settings;

// What the check-mail dialog does with the ticked ("checked") or the unticked
// ("unchecked") messages it listed: whether they are downloaded, into which
// mailbox, and whether they are deleted from the server. Read from the
// settings file each time it is needed, so a change made through "Change
// behavior.." applies at once.
struct TransferRule {
    bool transfer = false;
    QString mailbox;
    bool deleteFromServer = true;

    // CITransferToMailBox: CITransToMbxChk (true), MailBoxName ("In"),
    // DeleteFromServer (true).
    static TransferRule checkedItems(const Settings &settings);
    // UCITransferToMailBox: UCTransToMbxChk (false), MailBoxName ("Trash"),
    // DeleteFromServer (true).
    static TransferRule uncheckedItems(const Settings &settings);

    // "Trasfer to In mailbox and delete from server." and the like, spelled
    // as the dialog has always shown it.
    QString behaviourText() const;
};

// The attachment skip list: the entries "0" to FileTypeCount - 1 of the
// SkipAttachments section, without those that are blank after trimming; the
// others as written (not trimmed, case kept).
QStringList readSkipList(const Settings &settings);

} // namespace bf
