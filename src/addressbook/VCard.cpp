/*
 * Reads vCard bytes into address-book entries and writes entries back as vCard 3.0 or 4.0 text.
 * Reading decodes the bytes and joins folded and quoted-printable continuations into logical
 * lines. It then parses each line with parseLine and feeds one card's lines to a CardBuilder. The
 * builder puts the first or preferred value of each kind into the entry's field and moves the rest
 * to Other info. Each BEGIN:VCARD replaces the builder, so nothing carries from one card to the
 * next. Writing escapes each field and passes every content line through appendFolded.
 */
#include "VCard.h"

#include "retrieval/TextDecoding.h"

#include <QStringDecoder>
#include <QStringList>

namespace bf::VCard
{

namespace
{

// A content line (RFC 6350 3.3):
//   contentline = [group "."] name *(";" param) ":" value CRLF
//   param       = param-name "=" param-value *("," param-value)
// Parameter values may be quoted; the ":" that ends the parameters is the
// first one outside quotes.
struct ContentLine {
    QString name;              // upper case, without group
    QList<QStringList> params; // [0] = upper-cased name, then the values
    QString value;             // still escaped
};

// Fails when there is no ':' outside quotes, when that ':' comes first, or when the name is empty
// once a group is dropped. For "item1.EMAIL;TYPE=work:a@x" it gives the name EMAIL, the params
// [[TYPE, work]] and the value "a@x".
bool parseLine(const QString &line, ContentLine &out)
{
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    out.value = line.mid(colon + 1);
    // Split the head at ";" outside quotes.
    QStringList parts;
    QString cur;
    quoted = false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        // A quote character still goes into the piece; quotes are stripped from parameter values
        // further down.
        if (c == QLatin1Char(';') && !quoted) {
            parts.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    parts.append(cur);
    QString name = parts.takeFirst().trimmed();
    // Only the text after the last '.' is the name, so any group prefix is dropped.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return false;
    out.name = name.toUpper();
    out.params.clear();
    for (const QString &p : parts) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        QStringList param;
        if (eq < 0) {
            // vCard 2.1 style: a bare type such as "FAX".
            param << QStringLiteral("TYPE") << p.trimmed().toLower();
        } else {
            param << p.left(eq).trimmed().toUpper();
            QString values = p.mid(eq + 1);
            // Quotes are removed before the split at ',', so TYPE="HOME,FAX" gives [TYPE, home,
            // fax]. Names are upper-cased and values lower-cased, which is why hasType and
            // isPreferred compare with fixed lower-case words.
            values.remove(QLatin1Char('"'));
            for (const QString &v : values.split(QLatin1Char(',')))
                param << v.trimmed().toLower();
        }
        out.params.append(param);
    }
    return true;
}

// Only TYPE parameters are searched, and the type must match one value exactly, in lower case.
bool hasType(const ContentLine &l, const QString &type)
{
    for (const QStringList &p : l.params)
        if (p.first() == QLatin1String("TYPE") && p.mid(1).contains(type))
            return true;
    return false;
}

// A line is preferred when it has a PREF parameter of any value, or "pref" among its TYPE values.
bool isPreferred(const ContentLine &l)
{
    for (const QStringList &p : l.params)
        if (p.first() == QLatin1String("PREF") ||
            (p.first() == QLatin1String("TYPE") && p.mid(1).contains(QStringLiteral("pref"))))
            return true;
    return false;
}

// Undoes the text escapes: "\\", "\,", "\;", "\n" / "\N".
QString unescape(const QString &v)
{
    // Any other escaped character is kept without its backslash, and a backslash at the very end
    // is kept as it is; "a\,b" becomes "a,b".
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v.at(++i);
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out.append(QLatin1Char('\n'));
            else
                out.append(n);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Splits a compound value (N, ADR) at the ";" that are not escaped, then
// unescapes each component.
QStringList components(const QString &v)
{
    // Escaped pairs are copied whole into the current component, so an escaped ';' does not split;
    // "a\;b;c" gives ["a;b", "c"]. An empty value gives one empty component.
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            cur.append(c);
            cur.append(v.at(++i));
        } else if (c == QLatin1Char(';')) {
            parts.append(unescape(cur));
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    parts.append(unescape(cur));
    return parts;
}

// Blank parts are dropped and the rest trimmed; ["", "Main St ", "Town"] joined by ", " gives
// "Main St, Town".
QString joinNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept.append(p.trimmed());
    return kept.join(separator);
}

// Gathers one card's properties into an entry.
class CardBuilder
{
public:
    // Property names that match no branch are ignored.
    void add(const ContentLine &l)
    {
        const QString &n = l.name;
        // entry() uses FN whenever one appeared, even if it was empty, so m_hasFn records its
        // presence; a later FN overwrites an earlier one.
        if (n == QLatin1String("FN")) {
            m_fn = unescape(l.value);
            m_hasFn = true;
        } else if (n == QLatin1String("N")) {
            // Family; Given; Additional; Prefix; Suffix
            const QStringList c = components(l.value);
            auto at = [&c](int i) { return i < c.size() ? c.at(i) : QString(); };
            // The name is rebuilt as prefix, given, additional, family, suffix: N:Doe;John;;Dr.;
            // gives "Dr. John Doe". A later N replaces an earlier one.
            m_n = joinNonEmpty({at(3), at(1), at(2), at(0), at(4)}, QStringLiteral(" "));
        } else if (n == QLatin1String("EMAIL")) {
            take(m_email, unescape(l.value), isPreferred(l), QStringLiteral("EMAIL"));
        } else if (n == QLatin1String("URL")) {
            take(m_url, unescape(l.value), isPreferred(l), QStringLiteral("URL"));
        } else if (n == QLatin1String("ADR")) {
            // PO box; extended; street; locality; region; code; country
            // A single filled component (as we write it) is kept exactly.
            const QStringList parts = components(l.value);
            QStringList filled;
            for (const QString &p : parts)
                if (!p.trimmed().isEmpty())
                    filled.append(p);
            // Example: ";;12 Main St;;;;" keeps "12 Main St" exactly, untrimmed, while ";;12 Main
            // St;Town;;;" becomes "12 Main St, Town".
            const QString a =
                filled.size() == 1 ? filled.first() : joinNonEmpty(parts, QStringLiteral(", "));
            take(m_adr, a, isPreferred(l), QStringLiteral("ADR"));
        } else if (n == QLatin1String("TEL")) {
            QString number = unescape(l.value);
            // The tel: scheme is matched in any case, and only the text after it is kept.
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            // Only a TYPE value of exactly "fax" goes to Fax; every other TEL, including one with
            // no type, goes to Phone.
            if (hasType(l, QStringLiteral("fax")))
                take(m_fax, number, isPreferred(l), QStringLiteral("FAX"));
            else
                take(m_phone, number, isPreferred(l), QStringLiteral("TEL"));
        } else if (n == QLatin1String("NOTE")) {
            // Every NOTE is kept, in order, and the notes come before the extra values in Other
            // info.
            m_notes.append(unescape(l.value));
        }
    }

    // Reads the gathered state without changing it. Other info is the notes followed by the
    // displaced or extra values, one per line, and it is empty when there are none.
    AddressBookEntry entry() const
    {
        AddressBookEntry e;
        e.name = m_hasFn ? m_fn : m_n;
        e.email = m_email.value;
        e.url = m_url.value;
        e.adress = m_adr.value;
        e.phone = m_phone.value;
        e.fax = m_fax.value;
        QStringList other = m_notes;
        other.append(m_extra);
        e.other = other.join(QLatin1Char('\n'));
        return e;
    }

private:
    // set tells an unused slot from one holding an empty value, so an empty first EMAIL still
    // counts as the first.
    struct Slot {
        QString value;
        bool set = false;
        bool preferred = false;
    };
    // The first value of a kind fills its field, unless a later one is
    // marked preferred; the others go to Other info.
    void take(Slot &slot, const QString &value, bool preferred, const QString &kind)
    {
        if (!slot.set) {
            slot = {value, true, preferred};
            return;
        }
        // A preferred value displaces a non-preferred one, whose text moves to Other info; once
        // the slot holds a preferred value, every later value goes to Other info. EMAIL:a,
        // EMAIL;PREF=1:b, EMAIL:c gives Email b and the extras "EMAIL: a" and "EMAIL: c".
        if (preferred && !slot.preferred) {
            m_extra.append(kind + QStringLiteral(": ") + slot.value);
            slot = {value, true, true};
            return;
        }
        m_extra.append(kind + QStringLiteral(": ") + value);
    }

    QString m_fn;
    bool m_hasFn = false;
    QString m_n;
    Slot m_email, m_url, m_adr, m_phone, m_fax;
    QStringList m_notes;
    // "KIND: value" lines for values that got no field, in the order they were displaced or turned
    // away.
    QStringList m_extra;
};

// vCard 2.1 values may be quoted-printable (RFC 2045 6.7): "=XX" is a byte,
// in the character set of the CHARSET parameter (UTF-8 when none is given).
bool isQuotedPrintable(const ContentLine &l)
{
    // ENCODING=QUOTED-PRINTABLE and a bare QUOTED-PRINTABLE parameter both match, because
    // parseLine files a bare parameter as a TYPE value.
    for (const QStringList &p : l.params)
        if ((p.first() == QLatin1String("ENCODING") || p.first() == QLatin1String("TYPE")) &&
            p.mid(1).contains(QStringLiteral("quoted-printable")))
            return true;
    return false;
}

QString decodeQuotedPrintable(const ContentLine &l)
{
    // The value goes back to bytes so the decoded octets can be put together and then read in the
    // card's character set.
    const QByteArray in = l.value.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // Each '=' followed by two hex digits becomes one byte of that value; any other '=' is
        // kept as a literal byte.
        if (c == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(v));
                i += 2;
                continue;
            }
        }
        bytes.append(c);
    }
    // The last CHARSET parameter wins and only its first value counts; parseLine has already
    // lower-cased it.
    QByteArray charset = "utf-8";
    for (const QStringList &p : l.params)
        if (p.first() == QLatin1String("CHARSET") && p.size() > 1)
            charset = p.at(1).toLatin1();
    return TextDecoding::decode(bytes, charset);
}

QString decodeText(const QByteArray &bytes)
{
    // The whole file is tried as UTF-8 first. Any invalid sequence makes the whole file decode
    // again as Windows-1252, so the two are never mixed.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = TextDecoding::decode(bytes, QByteArrayLiteral("windows-1252"));
    // A leading byte-order mark is dropped so the first line can still match BEGIN:VCARD.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Text value escaping (RFC 6350 3.4): backslash, comma, semicolon, newline.
QString escape(const QString &v)
{
    // A CR LF pair, a lone CR and a lone LF each become a backslash and n, so multi-line Other
    // info fits one content line; on reading, unescape turns it back into LF.
    QString out;
    out.reserve(v.size() + 8);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            out.append(QLatin1Char('\\')).append(c);
        else if (c == QLatin1Char('\r')) {
            if (i + 1 < v.size() && v.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out.append(QStringLiteral("\\n"));
        } else if (c == QLatin1Char('\n'))
            out.append(QStringLiteral("\\n"));
        else
            out.append(c);
    }
    return out;
}

// Folds a content line at 75 octets (RFC 6350 3.2) without cutting a UTF-8
// sequence; continuation lines start with one blank.
void appendFolded(QByteArray &out, const QString &line)
{
    // Lengths are counted in UTF-8 octets, not characters. The cut steps back over continuation
    // bytes so it lands on the first byte of a character. A 100-octet ASCII line becomes 75
    // octets, CR LF and a blank, then the last 25.
    const QByteArray bytes = line.toUtf8();
    qsizetype start = 0;
    qsizetype limit = 75;
    while (bytes.size() - start > limit) {
        qsizetype cut = start + limit;
        while (cut > start && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        out.append(bytes.mid(start, cut - start));
        out.append("\r\n ");
        start = cut;
        limit = 74; // the leading blank counts
    }
    out.append(bytes.mid(start));
    out.append("\r\n");
}

} // namespace

// Works in two passes: first logical lines, each with the physical line it starts on, then a walk
// over them that tracks whether a card is open and whether it is broken.
ReadResult read(const QByteArray &bytes)
{
    const QString text = decodeText(bytes);
    // Physical lines, then unfolded logical lines with their first line number.
    QStringList physical = text.split(QLatin1Char('\n'));
    struct Logical {
        int line;
        QString text;
    };
    QList<Logical> lines;
    for (int i = 0; i < physical.size(); ++i) {
        QString l = physical.at(i);
        // LF and CR LF files both work: the text is split at LF and a trailing CR is dropped.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // A line that starts with a blank or tab continues the previous logical line, minus that
        // one character. Such a line before any other line becomes a line of its own.
        if (!lines.isEmpty() && !l.isEmpty() &&
            (l.at(0) == QLatin1Char(' ') || l.at(0) == QLatin1Char('\t'))) {
            lines.last().text.append(l.mid(1));
            continue;
        }
        // A quoted-printable value ending in "=" goes on in the next line.
        if (!lines.isEmpty() && lines.last().text.endsWith(QLatin1Char('=')) &&
            lines.last()
                .text.section(QLatin1Char(':'), 0, 0)
                .contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)) {
            // Only the text before the first ':' is checked, so a plain value ending in '=' never
            // joins lines. The soft break '=' is dropped and the next line is appended as it is.
            lines.last().text.chop(1);
            lines.last().text.append(l);
            continue;
        }
        // i + 1 counts lines from 1, as Problem::line does.
        lines.append({i + 1, l});
    }

    ReadResult result;
    bool inCard = false;
    bool broken = false;
    int cardLine = 0;
    QString brokenReason;
    CardBuilder card;
    for (const Logical &l : lines) {
        // Blank logical lines are skipped everywhere, even outside a card.
        if (l.text.trimmed().isEmpty())
            continue;
        ContentLine cl;
        const bool ok = parseLine(l.text, cl);
        // BEGIN and END match VCARD in any case and with blanks around it.
        const bool begin =
            ok && cl.name == QLatin1String("BEGIN") &&
            cl.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
        const bool end =
            ok && cl.name == QLatin1String("END") &&
            cl.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
        if (begin) {
            // A BEGIN inside an open card reports that card as missing its END and throws away
            // what it gathered before starting afresh.
            if (inCard)
                result.problems.append({cardLine, QStringLiteral("the card has no END:VCARD")});
            inCard = true;
            broken = false;
            cardLine = l.line;
            card = CardBuilder();
            continue;
        }
        // Every line outside a card, an END:VCARD included, is reported under its own line number.
        if (!inCard) {
            result.problems.append({l.line, QStringLiteral("text outside a card")});
            continue;
        }
        if (end) {
            // A broken card is reported at its BEGIN line with the reason found for its first bad
            // line, and its partial entry is dropped.
            if (broken)
                result.problems.append({cardLine, brokenReason});
            else
                result.entries.append(card.entry());
            inCard = false;
            continue;
        }
        if (!ok) {
            // Only the first bad line is recorded; later lines are still parsed and added, but the
            // card is dropped at END.
            if (!broken) {
                broken = true;
                brokenReason = QStringLiteral("line %1 is not a vCard property").arg(l.line);
            }
            continue;
        }
        // Quoted-printable is undone before add, so the builder sees text that still has its vCard
        // escapes.
        if (isQuotedPrintable(cl))
            cl.value = decodeQuotedPrintable(cl);
        card.add(cl);
    }
    // A card still open at the end of the file is reported at its BEGIN line.
    if (inCard)
        result.problems.append({cardLine, QStringLiteral("the card has no END:VCARD")});
    return result;
}

// Each entry gives one card. FN and N are always written and the other properties only when their
// field is not empty; an empty list gives empty bytes.
QByteArray write(const QList<AddressBookEntry> &entries, Version version)
{
    QByteArray out;
    const bool v4 = version == Version::V4;
    for (const AddressBookEntry &e : entries) {
        appendFolded(out, QStringLiteral("BEGIN:VCARD"));
        appendFolded(out, v4 ? QStringLiteral("VERSION:4.0") : QStringLiteral("VERSION:3.0"));
        appendFolded(out, QStringLiteral("FN:") + escape(e.name));
        // N is required in 3.0 and helps other programs sort: the last word
        // is taken as the family name, the rest as the given names.
        const QString name = e.name.trimmed();
        // Only the last space splits the name: "Ann Lee Smith" gives N:Smith;Ann Lee;;; and "Ann"
        // gives N:Ann;;;;.
        const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
        const QString family = space < 0 ? name : name.mid(space + 1);
        const QString given = space < 0 ? QString() : name.left(space);
        appendFolded(out, QStringLiteral("N:") + escape(family) + QLatin1Char(';') + escape(given) +
                              QStringLiteral(";;;"));
        if (!e.email.isEmpty())
            appendFolded(out, QStringLiteral("EMAIL:") + escape(e.email));
        if (!e.url.isEmpty())
            appendFolded(out, QStringLiteral("URL:") + escape(e.url));
        if (!e.adress.isEmpty())
            appendFolded(out, QStringLiteral("ADR:;;") + escape(e.adress) + QStringLiteral(";;;;"));
        if (!e.phone.isEmpty())
            appendFolded(
                out, (v4 ? QStringLiteral("TEL;TYPE=voice:") : QStringLiteral("TEL;TYPE=VOICE:")) +
                         escape(e.phone));
        if (!e.fax.isEmpty())
            appendFolded(out,
                         (v4 ? QStringLiteral("TEL;TYPE=fax:") : QStringLiteral("TEL;TYPE=FAX:")) +
                             escape(e.fax));
        // Line breaks in Other info are escaped, so notes and any "KIND: value" lines come back as
        // one NOTE and so as Other info again.
        if (!e.other.isEmpty())
            appendFolded(out, QStringLiteral("NOTE:") + escape(e.other));
        appendFolded(out, QStringLiteral("END:VCARD"));
    }
    return out;
}

} // namespace bf::VCard
