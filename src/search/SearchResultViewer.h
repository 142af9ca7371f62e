#pragma once

#include "reading/AttachmentOpener.h"
#include "reading/MessageViewer.h"

#include <QString>

namespace bf
{

class Dialogs;
class Settings;
class TDataForm;

// What the search results window shows for a selected hit. It is what a
// mailbox window shows, with two differences: the stored status is never
// written (browsing results changes nothing), and an HTML body is saved as
// "tmp2007abc.htm" in the program's folder, after which the user is asked
// whether to view it in another program. Yes opens the file there and the
// pane says so; No shows the text converted from the HTML. The temporary
// file is not listed among the attachments.
class SearchResultViewer
{
public:
    SearchResultViewer(TDataForm &data, const Settings &settings, Dialogs &dialogs,
                       AttachmentOpener::Launcher launcher)
        : m_data(data), m_settings(settings), m_dialogs(dialogs), m_launch(std::move(launcher))
    {
    }

    // Shows message `id` of `mailbox`. A missing row gives found == false.
    // Throws the store's error; a file that cannot be read or written is
    // reported in ShownMessage::error after the header part.
    ShownMessage show(const QString &mailbox, const QString &id);

    static QString htmlQuestion();
    static QString externalLine();

private:
    TDataForm &m_data;
    const Settings &m_settings;
    Dialogs &m_dialogs;
    AttachmentOpener::Launcher m_launch;
};

} // namespace bf
