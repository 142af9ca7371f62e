#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>

namespace bf
{

// What one search looks for. The quick-find bar fills the field ticks and the
// text; the find dialog fills its three list positions and the text. The text
// is kept exactly as typed: it is tested trimmed only to refuse a blank one.
struct SearchRequest {
    enum class Kind { QuickFind, FindDialog };

    // The quick-find tick boxes.
    enum Field {
        Date = 0x1,
        Subject = 0x2,
        From = 0x4,
        To = 0x8,
        Body = 0x10,
        Cc = 0x20,
    };
    Q_DECLARE_FLAGS(Fields, Field)

    // The find dialog's places ("Search in:"), in list order.
    enum Place {
        AllHeaders = 0,
        BodyText = 1,
        HeadersAndBody = 2,
        FromField = 3,
        ToField = 4,
        CcField = 5,
        BccField = 6,
        DateField = 7,
        SubjectField = 8,
        AttachmentName = 9,
    };
    // The find dialog's criteria ("Criteria:"), in list order.
    enum Criterion { Contains = 0, DoesNotContain = 1, ExactlyMatches = 2, DoesNotMatch = 3 };

    Kind kind = Kind::QuickFind;
    QString text;
    Fields fields;
    int mailboxIndex = 0; // 0 "All", 1..5 a standard mailbox, 6.. a custom one
    int place = HeadersAndBody;
    int criterion = Contains;

    static SearchRequest quickFind(const QString &text, Fields fields);
    static SearchRequest findDialog(const QString &text, int mailboxIndex, int place,
                                    int criterion);

    // Why the search may not start (the message to show), or nothing.
    std::optional<QString> refusal() const;

    static QString noFieldsMessage();
    static QString noTextMessage();
    static QString noResultsMessage();

    // The tick-box captions in the bar's order, and the field of a caption
    // (exact capitals); 0 for an unknown caption.
    static QStringList fieldCaptions();
    static Field fieldOfCaption(const QString &caption);
    // The find dialog's list items.
    static QStringList placeCaptions();
    static QStringList criterionCaptions();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SearchRequest::Fields)

} // namespace bf
