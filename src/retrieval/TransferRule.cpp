/*
 * Reads the two check-mail transfer rules and the attachment skip list from the settings, and
 * turns a rule into the sentence that the check-mail dialog shows. Each call reads the settings
 * afresh. Both rules use the same key names for the mailbox and for deletion, and only their
 * section tells them apart.
 */
#include "TransferRule.h"

#include "settings/Settings.h"

namespace bf
{

TransferRule TransferRule::checkedItems(const Settings &settings)
{
    const QString section = QStringLiteral("CITransferToMailBox");
    // The three values fill the fields in declaration order (transfer, mailbox, deleteFromServer),
    // so the two bools must not trade places in the struct.
    return {settings.readBool(section, QStringLiteral("CITransToMbxChk"), true),
            settings.readString(section, QStringLiteral("MailBoxName"), QStringLiteral("In")),
            settings.readBool(section, QStringLiteral("DeleteFromServer"), true)};
}

TransferRule TransferRule::uncheckedItems(const Settings &settings)
{
    const QString section = QStringLiteral("UCITransferToMailBox");
    return {settings.readBool(section, QStringLiteral("UCTransToMbxChk"), false),
            settings.readString(section, QStringLiteral("MailBoxName"), QStringLiteral("Trash")),
            settings.readBool(section, QStringLiteral("DeleteFromServer"), true)};
}

QString TransferRule::behaviourText() const
{
    // With transfer off, the mailbox is not named, only what happens on the server; the unchecked
    // defaults (false, "Trash", true) give "Do not download and delete from server."
    if (transfer)
        return QStringLiteral("Trasfer to ") + mailbox + QStringLiteral(" mailbox ") +
               (deleteFromServer ? QStringLiteral("and delete from server.")
                                 : QStringLiteral("and keep copy on server."));
    return QStringLiteral("Do not download ") + (deleteFromServer
                                                     ? QStringLiteral("and delete from server.")
                                                     : QStringLiteral("but keep copy on server."));
}

QStringList readSkipList(const Settings &settings)
{
    const QString section = QStringLiteral("SkipAttachments");
    // A missing FileTypeCount gives 0, so no entries are read and the list is empty.
    const int count = settings.readInteger(section, QStringLiteral("FileTypeCount"), 0);
    // Only the keys that exist are visited: a count far beyond them must not
    // cost time for every stored message.
    QStringList list;
    for (const auto &[number, entry] : settings.numberedValues(section, count)) {
        // A blank entry is left out, but a kept entry stays as stored, so "  exe" keeps its
        // leading blanks.
        if (!entry.trimmed().isEmpty())
            list.append(entry);
    }
    return list;
}

} // namespace bf
