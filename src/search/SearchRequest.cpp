/*
 * Builds the search requests for the quick-find bar and the find dialog, and supplies the fixed
 * messages and list captions the search windows show. The two factories fill only the members
 * their entry point uses and leave the rest at their defaults. The caption lists are ordered to
 * match the enums, so a list position can be used directly as a field, place or criterion.
 * refusal() is the single check a request passes before any search starts.
 */
#include "SearchRequest.h"

#include "store/MailboxNames.h"

namespace bf
{

SearchRequest SearchRequest::quickFind(const QString &text, Fields fields)
{
    SearchRequest r;
    r.kind = Kind::QuickFind;
    r.text = text;
    r.fields = fields;
    return r;
}

SearchRequest SearchRequest::findDialog(const QString &text, int mailboxIndex, int place,
                                        int criterion)
{
    SearchRequest r;
    r.kind = Kind::FindDialog;
    r.text = text;
    r.mailboxIndex = mailboxIndex;
    r.place = place;
    r.criterion = criterion;
    return r;
}

std::optional<QString> SearchRequest::refusal() const
{
    // The field check comes first, so a quick find with no ticks and blank text reports the
    // missing fields. Only quick finds need ticks, so a find-dialog request is never refused here.
    if (kind == Kind::QuickFind && !fields)
        return noFieldsMessage();
    // Text that trims to empty is refused for both kinds, but the stored text itself stays
    // untrimmed.
    if (trimmedName(text).isEmpty())
        return noTextMessage();
    return std::nullopt;
}

QString SearchRequest::noFieldsMessage()
{
    return QStringLiteral("Please select \"search in\" criteria first.");
}

QString SearchRequest::noTextMessage()
{
    return QStringLiteral("Please enter text to search for first.");
}

QString SearchRequest::noResultsMessage()
{
    return QStringLiteral("There were no results that match your search criteria.");
}

QStringList SearchRequest::fieldCaptions()
{
    return {QStringLiteral("Date"), QStringLiteral("Subject"), QStringLiteral("From"),
            QStringLiteral("To"),   QStringLiteral("Body"),    QStringLiteral("Cc")};
}

SearchRequest::Field SearchRequest::fieldOfCaption(const QString &caption)
{
    // Must stay in the order of fieldCaptions(): "Body" is at index 4 and maps to Body (0x10). An
    // unknown caption, or one with other capitals, gives index -1 and so Field(0).
    static const Field order[] = {Date, Subject, From, To, Body, Cc};
    const qsizetype i = fieldCaptions().indexOf(caption);
    return i < 0 ? Field(0) : order[i];
}

QStringList SearchRequest::placeCaptions()
{
    // Positions equal the Place values, so a list index is a Place: index 2 is HeadersAndBody.
    return {QStringLiteral("All headers"),
            QStringLiteral("Body"),
            QStringLiteral("Both headers and body"),
            QStringLiteral("From"),
            QStringLiteral("To"),
            QStringLiteral("Cc"),
            QStringLiteral("Bcc"),
            QStringLiteral("Date"),
            QStringLiteral("Subject"),
            QStringLiteral("Attachment name")};
}

QStringList SearchRequest::criterionCaptions()
{
    // Positions equal the Criterion values, from Contains (0) to DoesNotMatch (3).
    return {QStringLiteral("Contains"), QStringLiteral("Does not contain"),
            QStringLiteral("Exactly matches"), QStringLiteral("Does not match")};
}

} // namespace bf
