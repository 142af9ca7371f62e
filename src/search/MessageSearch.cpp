/*
 * Runs a search as a resumable walk. The constructor fixes the matchers and the list of mailboxes,
 * and openNext prepares a keyset query for the next mailbox. step re-runs that query from the last
 * rowid seen, with the row budget as its LIMIT, so no read stays open between slices. Each row
 * goes through matches, which sends quick-find requests to quickFindMatches and find-dialog
 * requests to findMatches. Hits and skipped mailboxes gather until takeHits or takeSkipped empties
 * them, and progress reads the same position state (m_next, m_scan, m_lastRowid, m_maxRowid) that
 * step advances.
 */
#include "MessageSearch.h"

#include "common/Error.h"
#include "reading/MessageListLoader.h"
#include "search/LineScan.h"
#include "store/MailboxNames.h"
#include "store/MessageRecord.h"
#include "store/TDataForm.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace bf
{

namespace
{

// The labels of the find dialog's header fields, places 3 to 8.
constexpr std::string_view FieldLabels[] = {
    "From: ", "To: ", "Cc: ", "Bcc: ", "Date: ", "Subject: "};

// A NULL column reads as an empty view, so a message without stored headers or body is tested as
// empty text.
std::string_view column(const Statement &st, int i)
{
    return st.type(i) == SQLITE_NULL ? std::string_view() : st.utf8(i);
}

} // namespace

MessageSearch::MessageSearch(TDataForm &data, const SearchRequest &request)
    : m_data(data), m_request(request)
{
    // Only the find dialog's exact criteria keep case; quick find and the "contains" criteria fold
    // it. The attachment matcher keeps case in every mode.
    const bool exact = request.kind == SearchRequest::Kind::FindDialog &&
                       (request.criterion == SearchRequest::ExactlyMatches ||
                        request.criterion == SearchRequest::DoesNotMatch);
    m_matcher = TextMatcher(request.text, exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
    m_exactMatcher = TextMatcher(request.text, Qt::CaseSensitive);
    const QStringList custom = customMailboxes(data);
    // Quick find ignores mailboxIndex and always searches every mailbox.
    if (request.kind == SearchRequest::Kind::QuickFind)
        m_mailboxes = mailboxesForIndex(0, custom);
    else
        m_mailboxes = mailboxesForIndex(request.mailboxIndex, custom);
}

MessageSearch::~MessageSearch() = default;

QStringList MessageSearch::customMailboxes(TDataForm &data)
{
    QStringList names;
    // A failure part-way through the rows keeps the names already read.
    try {
        Statement st(data.database(),
                     QStringLiteral("SELECT MailBoxName FROM CustMailbox ORDER BY rowid"));
        while (st.step())
            names.append(st.text(0));
    } catch (const Error &) {
        // Without the list only the standard mailboxes are searched.
    }
    return names;
}

QStringList MessageSearch::mailboxesForIndex(int index, const QStringList &custom)
{
    const QStringList standard = standardMailboxes();
    // Example: with custom {"A", "B"}, index 7 gives {"B"}, while index 8 or a negative index
    // gives none.
    if (index == 0)
        return standard + custom;
    if (index >= 1 && index <= 5)
        return {standard[index - 1]};
    if (index >= 6 && index - 6 < custom.size())
        return {custom[index - 6]};
    return {};
}

bool MessageSearch::needsAttachments() const
{
    return m_request.kind == SearchRequest::Kind::FindDialog &&
           m_request.place == SearchRequest::AttachmentName;
}

bool MessageSearch::openNext()
{
    while (m_next < m_mailboxes.size()) {
        // m_next moves past the mailbox before the queries, so a mailbox that fails is not tried
        // again; its skipped entry keeps the name before trimming.
        m_mailbox = trimmedName(m_mailboxes[m_next++]);
        const QString table = Database::quoteIdentifier(mailboxTableName(m_mailbox));
        try {
            Statement max(m_data.database(), QStringLiteral("SELECT max(rowid) FROM ") + table);
            // The highest rowid serves only to work out progress.
            m_maxRowid = max.step() ? max.integer(0) : 0;
            m_scan = std::make_unique<Statement>(
                m_data.database(),
                QStringLiteral("SELECT rowid, ID, READ, Hdrs, Msg, HasAttc FROM ") + table +
                    QStringLiteral(" WHERE rowid > ?1 ORDER BY rowid LIMIT ?2"));
            // The lowest possible value makes the first slice start at the mailbox's first row,
            // whatever its rowid.
            m_lastRowid = std::numeric_limits<qint64>::min();
            return true;
        } catch (const Error &e) {
            m_skipped.append({m_mailboxes[m_next - 1], e.message()});
        }
    }
    m_mailbox.clear();
    return false;
}

void MessageSearch::closeScan()
{
    m_scan.reset();
}

std::string_view MessageSearch::attachments(qint64 id)
{
    if (!m_attachmentQuery)
        m_attachmentQuery = std::make_unique<Statement>(
            m_data.database(), QStringLiteral("SELECT ATTCS FROM Attachm WHERE MSGID = ?1 AND "
                                              "MbxID = ?2 ORDER BY rowid LIMIT 1"));
    // Resetting before binding clears the previous lookup, and resetting afterwards ends the read.
    // The returned view points into m_attcs and holds only until the next call. A message with no
    // Attachm row gives empty text.
    m_attachmentQuery->reset();
    m_attachmentQuery->bind(1, id).bind(2, m_mailbox);
    if (!m_attachmentQuery->step()) {
        m_attcs.clear();
    } else {
        const std::string_view v = column(*m_attachmentQuery, 0);
        m_attcs.assign(v.data(), v.size());
    }
    m_attachmentQuery->reset();
    return m_attcs;
}

bool MessageSearch::step(int rows)
{
    while (rows > 0) {
        if (!m_scan && !openNext())
            return false;
        int seen = 0;
        try {
            m_scan->reset();
            // The position lives in m_lastRowid rather than in an open statement: each slice asks
            // for rows after it, limited to the budget still left.
            m_scan->bind(1, m_lastRowid).bind(2, qint64(rows));
            while (m_scan->step()) {
                ++seen;
                m_lastRowid = m_scan->integer(0);
                // A row with a NULL ID still counts towards the budget and advances the position,
                // but it is neither tested nor counted in bytes.
                if (m_scan->type(1) == SQLITE_NULL)
                    continue;
                const qint64 id = m_scan->integer(1);
                const std::string_view hdrs = column(*m_scan, 3);
                const std::string_view msg = column(*m_scan, 4);
                const bool hasAttc = m_scan->boolean(5);
                m_bytes += qint64(hdrs.size() + msg.size());
                std::string_view attcs;
                // The attachment list is fetched for the test only when the find dialog searches
                // attachment names; otherwise attcs stays empty.
                if (needsAttachments() && hasAttc)
                    attcs = attachments(id);
                if (!matches(hdrs, msg, hasAttc, attcs))
                    continue;
                SearchHit hit;
                hit.mailbox = m_mailbox;
                hit.id = id;
                hit.status = int(m_scan->integer(2));
                hit.setHeaderColumns(hdrs);
                hit.characters =
                    MessageListLoader::utf16Length(hdrs) + MessageListLoader::utf16Length(msg);
                QString list;
                if (hasAttc) {
                    // This call fetches the list again for the Attach cell and replaces the text
                    // that attcs viewed, which the test no longer needs.
                    const std::string_view v = attachments(id);
                    list = QString::fromUtf8(v.data(), qsizetype(v.size()));
                }
                hit.attach = MessageRecord::attachmentText(hasAttc, list);
                m_hits.append(std::move(hit));
                ++m_hitCount;
            }
            m_scan->reset(); // ends the read, so writers need not wait between slices
        } catch (const Error &) {
            seen = 0; // the rest of this mailbox is passed over
        }
        // Fewer rows than asked means the mailbox is exhausted or its scan failed, so the scan
        // closes and the next pass opens the next mailbox.
        if (seen < rows)
            closeScan();
        // Taking off at least one keeps the loop finite when a mailbox gives no rows. Example:
        // with 4000 rows asked and a mailbox of 2500 rows, the scan closes and the next mailbox is
        // read with LIMIT 1500.
        rows -= std::max(seen, 1);
    }
    return !finished();
}

void MessageSearch::run()
{
    // Runs slices of 1,048,576 rows until step reports that the search is complete.
    while (step(1 << 20)) {
    }
}

QList<SearchHit> MessageSearch::takeHits()
{
    QList<SearchHit> out;
    // Swapping leaves the list empty, so each hit is handed out once, while hitCount keeps the
    // running total.
    out.swap(m_hits);
    return out;
}

QList<MessageSearch::Skipped> MessageSearch::takeSkipped()
{
    QList<Skipped> out;
    out.swap(m_skipped);
    return out;
}

int MessageSearch::progress() const
{
    if (m_mailboxes.isEmpty() || finished())
        return 1000;
    // The finished mailboxes are those opened, less the one still being scanned; the open one adds
    // the share of its rowids already passed, capped at 1. Example: with 4 mailboxes, m_next at 2
    // and the scan at rowid 50 of 200, done is 1.25, which gives 312.
    double done = double(m_next - (m_scan ? 1 : 0));
    // The test m_lastRowid > 0 leaves out the starting sentinel, so a scan that has read nothing
    // adds nothing.
    if (m_scan && m_maxRowid > 0 && m_lastRowid > 0)
        done += std::min(1.0, double(m_lastRowid) / double(m_maxRowid));
    return int(1000.0 * done / double(m_mailboxes.size()));
}

QString MessageSearch::currentMailbox() const
{
    // The name is also empty between mailboxes, while no scan is open.
    return m_scan ? m_mailbox : QString();
}

bool MessageSearch::matches(std::string_view hdrs, std::string_view msg, bool hasAttc,
                            std::string_view attcs) const
{
    if (m_request.kind == SearchRequest::Kind::QuickFind)
        return quickFindMatches(hdrs, msg);
    return findMatches(hdrs, msg, hasAttc, attcs);
}

bool MessageSearch::quickFindMatches(std::string_view hdrs, std::string_view msg) const
{
    using F = SearchRequest;
    const SearchRequest::Fields fields = m_request.fields;
    // The header lines are walked only when a header field is ticked, and the body is tested only
    // after no header line matched.
    if (fields & (F::Date | F::Subject | F::From | F::To | F::Cc)) {
        const bool found = anyLine(hdrs, [&](std::string_view line) {
            // A line holding "Cc: " counts only for Cc, never for To. "Bcc: " lines do not hold
            // "Cc: " with its capital, and "To: " is also found inside labels such as "Reply-To:
            // ".
            const bool cc = holds(line, "Cc: ");
            const bool labelled = ((fields & F::Date) && holds(line, "Date: ")) ||
                                  ((fields & F::Subject) && holds(line, "Subject: ")) ||
                                  ((fields & F::From) && holds(line, "From: ")) ||
                                  ((fields & F::To) && !cc && holds(line, "To: ")) ||
                                  ((fields & F::Cc) && cc);
            return labelled && m_matcher.containsDecoded(line);
        });
        if (found)
            return true;
    }
    return (fields & F::Body) && m_matcher.contains(msg);
}

bool MessageSearch::findMatches(std::string_view hdrs, std::string_view msg, bool hasAttc,
                                std::string_view attcs) const
{
    const int c = m_request.criterion;
    // Comparing with negate flips each result for the two negative criteria; for HeadersAndBody, a
    // negative criterion needs the text in neither part.
    const bool negate = c == SearchRequest::DoesNotContain || c == SearchRequest::DoesNotMatch;
    const int p = m_request.place;
    switch (p) {
    case SearchRequest::AllHeaders:
        return m_matcher.containsDecoded(hdrs) != negate;
    case SearchRequest::BodyText:
        return m_matcher.contains(msg) != negate;
    case SearchRequest::HeadersAndBody:
        return (m_matcher.containsDecoded(hdrs) || m_matcher.contains(msg)) != negate;
    case SearchRequest::AttachmentName:
        // The criterion is not applied here: a message without attachments is never a hit, and the
        // text is looked for anywhere in the stored list.
        return hasAttc && m_exactMatcher.contains(attcs);
    default:
        break;
    }
    // A place outside the six field places gives no hit.
    if (p < SearchRequest::FromField || p > SearchRequest::SubjectField)
        return false;
    // Example: FromField + 4 picks "Date: ". A message with no line holding the label is never a
    // hit, even for the negative criteria, because the lambda only returns true on such a line.
    const std::string_view label = FieldLabels[p - SearchRequest::FromField];
    return anyLine(hdrs, [&](std::string_view line) {
        return holds(line, label) && m_matcher.containsDecoded(line) != negate;
    });
}

} // namespace bf
