#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bf
{

class Settings;
class TDataForm;

// The stored message that Reply, Reply to all, Forward and Edit start from,
// with the texts the window that shows it offers.
struct ReplySource {
    QString mailbox;
    QString id;
    // The row's From, Subject and Sent at texts, as the list shows them (decoded).
    QString fromColumn;
    QString subjectColumn;
    QString sentAtColumn;
    // The header part of the text pane: the decoded summary, or every stored
    // header line as stored (headerPaneRaw).
    QStringList headerPane;
    bool headerPaneRaw = false;
    QStringList headerLines; // stored header block
    QStringList bodyLines;   // stored body
    // The message's own HTML text: its body when that is HTML, or the saved
    // file its marker names; empty when it has none (or the file is gone).
    QString html;
    bool hasAttc = false;
    QString attachmentList; // ATTCS of the message's attachment row
    // Shown in a search results window: Edit asks no account question there.
    bool resultsWindow = false;

    // Reads message `id` of `mailbox` as the viewer shows it, writing
    // nothing (no status change, no temporary file). The shared mailbox table
    // is switched to the mailbox when it is on another one. std::nullopt when
    // the row is gone; throws bf::Error when the store fails.
    static std::optional<ReplySource> load(TDataForm &data, const Settings &settings,
                                           const QString &mailbox, const QString &id);
};

// What a composer (or the stored-message editor) is filled with.
struct ReplyFields {
    QString caption;
    int fromIndex = 0; // entry of the From list: account fromIndex + 1
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QStringList body;
    QStringList attachments;
    bool wordWrap = false; // Edit of an HTML message switches word wrap on
};

// Builds the fields of a reply, a reply to all, a forward or an edit of a
// stored message. The questions (an address of no account, forwarding the
// attachments) are put to `ask`, which answers Yes (true) or No.
class ReplyBuilder
{
public:
    enum class Kind { Reply, ReplyAll, Forward, Edit };
    using Ask = std::function<bool(const QString &question)>;

    explicit ReplyBuilder(Settings &settings) : m_settings(settings) {}

    // std::nullopt when a question was answered No: nothing is to be opened.
    std::optional<ReplyFields> build(Kind kind, const ReplySource &source, const Ask &ask) const;

    // "Please select message to reply to first." and the like.
    static QString noSelectionText(Kind kind);
    // The refusal for a mailbox the command does not work in, if any.
    static std::optional<QString> refusal(Kind kind, const QString &mailbox);
    static QString caption(Kind kind);
    static QString accountQuestion(Kind kind);
    static QString attachmentQuestion();

    // The number of the first account whose EM holds one of the addresses
    // of the text (items cut at ","), 0 when none does.
    static int accountFor(Settings &settings, const QString &addresses);
    // The value of the first header line holding `tag` ("To: ", "Cc: ",
    // "Bcc: ") but not "-To: ", with its continuation lines: a line that
    // begins with a blank or tab is appended as it is, any other line
    // without ":" is a further value and joins with ", ". The header part
    // ends at the first empty line.
    static QString headerValue(const QStringList &lines, const QString &tag);
    // True for a text that holds HTML or the marker of a saved HTML file.
    static bool looksLikeHtml(const QString &text);

private:
    int lookUp(const QString &addresses, const QString &question, bool askIfNone, const Ask &ask,
               bool *cancelled) const;
    static QStringList conversion(const ReplySource &source);

    Settings &m_settings;
};

} // namespace bf
