#pragma once

#include <QString>
#include <QStringList>

namespace bf
{

// A mailto link (RFC 6068) read into the fields of a new message.
//
//     mailtoURI = "mailto:" [ to ] [ hfields ]
//     to        = addr-spec *("," addr-spec)
//     hfields   = "?" hfield *( "&" hfield )
//     hfield    = hfname "=" hfvalue
//
// Every part is percent-decoded as UTF-8; "+" stays "+" (it is no space in a
// URI). The "to" part and the to, cc and bcc fields may each name several
// addresses separated by ","; every "to" field adds to the addresses of the
// "to" part. Of subject and body the first one counts. Other fields
// (in-reply-to, keywords, ...) are ignored. The body's line breaks (%0D%0A,
// or a lone %0A or %0D) become "\n"; line breaks in the subject or an address
// become spaces, so a link cannot add header lines.
struct MailtoLink {
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;

    // Reads `url`. On a malformed link returns false, leaves `link` empty and
    // puts a sentence saying what is wrong into `error`. Runs in time linear
    // in the length of the link, whatever it holds.
    static bool parse(const QString &url, MailtoLink &link, QString &error);
};

} // namespace bf
