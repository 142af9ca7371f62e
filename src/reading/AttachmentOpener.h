#pragma once

#include <QString>

#include <functional>

namespace bf
{

class Dialogs;

// Opens an entry of the attachment strip with the user's default program.
// The program that opens it is a platform service, so it is handed in: the
// window layer passes the desktop's "open" and tests pass a recorder.
class AttachmentOpener
{
public:
    using Launcher = std::function<void(const QString &path)>;

    AttachmentOpener(const QString &attachmentsFolder, Dialogs &dialogs, Launcher launcher)
        : m_folder(attachmentsFolder), m_dialogs(dialogs), m_launch(std::move(launcher))
    {
    }

    // Opens the entry: a full path as it stands, a bare name as the file of
    // that name in the attachments folder. When there is no such file it
    // shows "The spesified file does not exist!" and returns false. What the
    // launched program does is not checked.
    bool open(const QString &entry);

private:
    QString m_folder;
    Dialogs &m_dialogs;
    Launcher m_launch;
};

} // namespace bf
