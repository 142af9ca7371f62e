/*
 * Resolves an attachment entry to a file through MessageRecord::attachmentPath, then hands its
 * absolute path to the injected launcher, or tells the user it is missing.
 */
#include "AttachmentOpener.h"

#include "common/Dialogs.h"
#include "store/MessageRecord.h"

#include <QFileInfo>

namespace bf
{

bool AttachmentOpener::open(const QString &entry)
{
    const QString path = MessageRecord::attachmentPath(m_folder, entry);
    const QFileInfo file(path);
    if (entry.isEmpty() || !file.exists() || file.isDir()) {
        m_dialogs.information(QStringLiteral("The spesified file does not exist!"));
        return false;
    }
    m_launch(file.absoluteFilePath());
    return true;
}

} // namespace bf
