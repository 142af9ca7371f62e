#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

class Settings;
class TDataForm;

// Everything the viewer shows for one message. MessageViewer builds it; the
// mailbox window puts it on screen and bfmail-tool prints it.
struct ShownMessage {
    // False when the message's row no longer exists: the pane is then empty,
    // the strip hidden, and nothing was written to the store.
    bool found = false;
    // The stored header block as one text (a block may hold a million lines)
    // and the body split into lines; printing, replying and forwarding work
    // from these.
    QString headerText;
    QStringList bodyLines;
    // The HTML text of the message when it had one (received HTML or the
    // saved file its marker names); printing converts it again.
    QString htmlBuffer;
    // The lines of the text pane, top to bottom.
    QStringList paneLines;
    // The entries of the attachment strip, in order. Each is a bare file name
    // in the attachments folder or a full path.
    QStringList attachments;
    // Set when the HTML text could not be loaded or saved: the pane then
    // holds the header part only (the attachments are still listed), and
    // this text is what the general error box shows.
    QString error;
};

// Builds what the viewer shows for a message of a mailbox:
// - the header summary (or, with ApplOptions/AllHeaders, every header line as
//   stored) and one empty line;
// - the body: plain text as stored; an HTML body as a notice, an empty line
//   and its text converted, the HTML being saved as "tmp2007abc.htm" in the
//   attachments folder and added to the strip; a stored-HTML marker as a
//   notice, an empty line and the converted text of the saved file it names;
// - the attachment entries of the message's attachment list.
// Showing stores the status: an unread message becomes read (1), any other
// keeps or takes the status passed in.
//
// It reads the message from the table the shared mailbox table is open on,
// selecting the mailbox first when the table is on another one, and leaves
// the shared table without a filter.
class MessageViewer
{
public:
    enum class StatusUpdate { Store, Leave };

    MessageViewer(TDataForm &data, const Settings &settings) : m_data(data), m_settings(settings) {}

    // Shows the message `id` (decimal text, as the identifier list holds it) of
    // `mailbox`. Store errors (a mailbox whose table cannot be opened, a failed
    // status write) are thrown as bf::Error; a missing row is not an error
    // (found is false); a missing HTML file is reported in ShownMessage::error.
    ShownMessage show(const QString &mailbox, const QString &id, int status,
                      StatusUpdate update = StatusUpdate::Store);

    // The file an HTML body is saved to for the user to open.
    static QString temporaryHtmlName() { return QStringLiteral("tmp2007abc.htm"); }

    // The width of the strip's one column: the strip's width plus 35 pixels,
    // 16 less when there are 4 or more entries.
    static int attachmentColumnWidth(int stripWidth, int entries);

private:
    void addHtmlBody(ShownMessage &shown, const QString &body);
    void addStoredHtml(ShownMessage &shown, const QString &body);

    TDataForm &m_data;
    const Settings &m_settings;
};

} // namespace bf
