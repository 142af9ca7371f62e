#pragma once

#include "search/SearchHit.h"
#include "search/SearchRequest.h"
#include "search/TextMatcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>

namespace bf
{

class Statement;
class TDataForm;

// One run of a search over the stored messages, for the quick-find bar, the
// find dialog and "bfmail-tool find" alike.
//
// The mailboxes are searched in the program's order: "In", "Draft", "Trash",
// "Sent", "Queued", then the custom mailboxes in the order of the
// custom-mailbox table. Each mailbox's table is read straight from the store
// in slices of rows (never through the shared mailbox table, so every window
// keeps working on its own mailbox during and after a search), and a window
// can run the search slice by slice between its events: step() searches a
// bounded number of rows and returns.
//
// A mailbox whose table cannot be opened is reported once (skipped()) and
// passed over; the search goes on with the next one. A store error while a
// mailbox is read ends that mailbox's scan quietly.
//
// Quick find: a row is a hit when one of its header lines matches a ticked
// field (the label with exact capitals anywhere in the line, "To" only on
// lines without "Cc: ", and the text anywhere in the whole line, label
// included), or, only when no header line did, "Body" is ticked and the body
// holds the text. Case is ignored.
//
// Find dialog: by place and criterion; "Contains" and "Does not contain"
// ignore case, "Exactly matches" and "Does not match" keep it; every test is
// a substring test. A header field needs a line with its label: the message
// is a hit as soon as one such line passes the criterion. "Attachment name"
// tests the message's attachment list with exact capitals whatever the
// criterion.
//
// Header text is tested as the user reads it: encoded words are decoded first.
class MessageSearch
{
public:
    struct Skipped {
        QString mailbox;
        QString message; // the store's message
    };

    MessageSearch(TDataForm &data, const SearchRequest &request);
    ~MessageSearch();
    MessageSearch(const MessageSearch &) = delete;
    MessageSearch &operator=(const MessageSearch &) = delete;

    // The mailboxes this search visits, in order. A mailbox index past the
    // custom mailboxes gives none.
    const QStringList &mailboxes() const { return m_mailboxes; }

    // Searches at most `rows` more rows; false once the search is complete.
    bool step(int rows = 4000);
    // Searches to the end.
    void run();
    bool finished() const { return m_next >= m_mailboxes.size() && !m_scan; }

    // The hits found since the last call, in the order found.
    QList<SearchHit> takeHits();
    qsizetype hitCount() const { return m_hitCount; }
    // Mailboxes that could not be searched since the last call.
    QList<Skipped> takeSkipped();

    // How far the search has come, 0 to 1000.
    int progress() const;
    // The mailbox being searched (empty when finished).
    QString currentMailbox() const;
    // Bytes of header blocks and bodies tested so far.
    qint64 bytesScanned() const { return m_bytes; }

    // The mailboxes of a find-dialog mailbox index (0 "All", 1 to 5 a
    // standard mailbox, 6 onward the custom mailboxes in table order).
    static QStringList mailboxesForIndex(int index, const QStringList &custom);
    // The custom mailboxes in table order; none when the table cannot be read.
    static QStringList customMailboxes(TDataForm &data);

    // The row test alone, on stored text (for the tests and the benchmark).
    bool matches(std::string_view hdrs, std::string_view msg, bool hasAttc,
                 std::string_view attcs) const;

private:
    bool openNext();
    void closeScan();
    bool needsAttachments() const;
    std::string_view attachments(qint64 id);
    bool quickFindMatches(std::string_view hdrs, std::string_view msg) const;
    bool findMatches(std::string_view hdrs, std::string_view msg, bool hasAttc,
                     std::string_view attcs) const;

    TDataForm &m_data;
    SearchRequest m_request;
    TextMatcher m_matcher;
    TextMatcher m_exactMatcher; // attachment names
    QStringList m_mailboxes;
    qsizetype m_next = 0; // index of the next mailbox to open
    QString m_mailbox;    // the mailbox being scanned
    std::unique_ptr<Statement> m_scan;
    std::unique_ptr<Statement> m_attachmentQuery;
    std::string m_attcs;
    qint64 m_lastRowid = 0;
    qint64 m_maxRowid = 0;
    qint64 m_bytes = 0;
    qsizetype m_hitCount = 0;
    QList<SearchHit> m_hits;
    QList<Skipped> m_skipped;
};

} // namespace bf
