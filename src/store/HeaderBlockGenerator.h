#pragma once

#include "store/MailMessage.h"

#include <QDateTime>
#include <QStringList>

namespace bf
{

// Produces the header block that every stored and every sent message carries,
// so that received, composed, edited and sent messages share one form.
//
// The block starts from the model's raw header lines; then From, Subject, To,
// Cc, Newsgroups, Content-Type, MIME-Version, Content-Transfer-Encoding,
// Sender, Reply-To, Organization, Disposition-Notification-To, References,
// Date, X-Priority and X-Library are set in this order (an empty value removes
// a line of that name, any other value replaces it where it stands or is
// appended), and the extra header lines close it.
class HeaderBlockGenerator
{
public:
    // The boundary of every multipart message this program writes.
    static const QString Boundary;

    // The header lines, folded: a long line comes out as several entries, the
    // continuation lines starting with a blank. Join them with CR LF. `now` is
    // written as the Date when the model has none. Never fails.
    static QStringList generate(const MailMessage &message,
                                const QDateTime &now = QDateTime::currentDateTime());
    // The same lines as stored text, each followed by CR LF (joinCrLf of
    // generate), without a string of its own for every line.
    static QString generateText(const MailMessage &message,
                                const QDateTime &now = QDateTime::currentDateTime());
    // The address lists of a received message, kept packed.
    struct PackedAddresses {
        PackedAddressList to;
        PackedAddressList cc;
        PackedAddressList replyTo;
    };
    // generateText as UTF-8, without the text in between. With `addresses`,
    // To, Cc and Reply-To are written from those lists instead of the
    // model's, each encoded and folded as it is written out.
    static QByteArray generateUtf8(const MailMessage &message,
                                   const QDateTime &now = QDateTime::currentDateTime(),
                                   const PackedAddresses *addresses = nullptr);

    // The content type after completion: the multipart type for a model with
    // parts, then the character set as a parameter on a continuation line.
    static QString completedContentType(const MailMessage &message);
    // Appends ";", CR LF, a tab and charset="CHARSET" to a content type (or
    // gives only charset="CHARSET" when it is empty).
    static QString withCharset(const QString &contentType, const QString &charset);

    // "Tue, 3 Mar 2009 14:05:09 +0100": English names, the date's local time
    // and the local offset from UTC.
    static QString formatDate(const QDateTime &date);

    // Folds one header line at blanks, tabs and commas outside double quotes
    // once it runs past column 78 (RFC 2822 2.2.3); the pieces lose their
    // trailing blanks and every piece after the first starts with a blank
    // (HeaderFolder, with the line in one piece).
    static QStringList foldLine(const QString &line);
};

} // namespace bf
