/*
 * Parses the IMAP4 server input that the client reads: greetings and tagged replies are split into
 * a status word and the text after it, and single lines give a literal's size, an EXISTS count or
 * a capability list. It also builds the wire form of a LOGIN argument and finds one data item in a
 * FETCH response. For FETCH, a Tokens cursor walks the response's lines and takes literal i when
 * it reaches the marker that ends line i. fetchItem then reads name and value pairs from that
 * cursor, skipping nested lists.
 */
#include "ImapResponse.h"

#include "common/Error.h"

namespace bf
{
namespace ImapResponse
{

// The one error that both greeting and tagged-reply parsing throw for a status word they do not
// know.
static Error unrecognized()
{
    return Error(QStringLiteral("Unrecognized IMAP4 Response Header."));
}

// Splits "WORD rest" into the upper-cased word and the rest.
static std::pair<QByteArray, QByteArray> firstWord(const QByteArray &text)
{
    // Only the first blank splits the text, so "ok [READ-WRITE] done" gives "OK" and "[READ-WRITE]
    // done". A line with no blank gives the whole word and an empty rest.
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0)
        return {text.toUpper(), QByteArray()};
    return {text.left(blank).toUpper(), text.mid(blank + 1)};
}

// Expects an upper-case word, which firstWord always supplies.
static std::optional<Status> statusWord(const QByteArray &word)
{
    if (word == "OK")
        return Status::Ok;
    if (word == "NO")
        return Status::No;
    if (word == "BAD")
        return Status::Bad;
    if (word == "PREAUTH")
        return Status::Preauth;
    if (word == "BYE")
        return Status::Bye;
    return std::nullopt;
}

StatusLine parseGreeting(const QByteArray &line)
{
    // A greeting is untagged, so it must start with "*" and a blank.
    if (!line.startsWith("* "))
        throw unrecognized();
    const auto [word, text] = firstWord(line.mid(2));
    const auto status = statusWord(word);
    if (!status)
        throw unrecognized();
    return {*status, text};
}

bool isTagged(const QByteArray &line, const QByteArray &tag)
{
    // The size check keeps at(tag.size()) in range. Requiring a blank after the tag keeps tag "C1"
    // from matching "C10 OK". Case is ignored, so "c1 ok" matches.
    return line.size() > tag.size() && line.at(tag.size()) == ' ' &&
           qstrnicmp(line.constData(), tag.constData(), tag.size()) == 0;
}

StatusLine parseTagged(const QByteArray &line, const QByteArray &tag)
{
    if (!isTagged(line, tag))
        throw unrecognized();
    // Skips the tag and its blank. Whatever follows the status word, response code included, stays
    // in the text.
    const auto [word, text] = firstWord(line.mid(tag.size() + 1));
    const auto status = statusWord(word);
    if (!status)
        throw unrecognized();
    return {*status, text};
}

std::optional<qint64> literalSize(const QByteArray &line)
{
    if (!line.endsWith('}'))
        return std::nullopt;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0)
        return std::nullopt;
    // Takes the bytes between '{' and the final '}': "{1234}" gives "1234", and "{12+}" gives "12"
    // once the '+' is chopped.
    QByteArray number = line.mid(open + 1, line.size() - open - 2);
    if (number.endsWith('+'))
        number.chop(1);
    if (number.isEmpty())
        return std::nullopt;
    // Only digits are accepted, so toLongLong never sees a sign or a blank. A number too large for
    // qint64 fails with ok false and gives nothing.
    for (char c : number)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 size = number.toLongLong(&ok);
    return ok ? std::optional<qint64>(size) : std::nullopt;
}

std::optional<int> existsCount(const QByteArray &line)
{
    // "*" SP number SP "EXISTS"
    const QList<QByteArray> words = line.split(' ');
    // Only an exact three-word line counts: "* 3 EXISTS" gives 3, and a negative count gives
    // nothing.
    if (words.size() != 3 || words[0] != "*" || words[2].toUpper() != "EXISTS")
        return std::nullopt;
    bool ok = false;
    const int count = words[1].toInt(&ok);
    return ok && count >= 0 ? std::optional<int>(count) : std::nullopt;
}

static QByteArrayList capabilityWords(const QByteArray &words)
{
    QByteArrayList list;
    // Empty pieces from a leading blank or repeated blanks are skipped. Words are upper-cased so
    // that capability names can be compared in upper case.
    for (const QByteArray &word : words.split(' '))
        if (!word.isEmpty())
            list.append(word.toUpper());
    return list;
}

std::optional<QByteArrayList> capabilityResponse(const QByteArray &line)
{
    static const QByteArray start = "* CAPABILITY";
    if (line.size() < start.size() ||
        qstrnicmp(line.constData(), start.constData(), start.size()) != 0)
        return std::nullopt;
    // After the word, either the line ends or a blank follows, so "* CAPABILITYX" is not taken. "*
    // CAPABILITY" alone gives an empty list.
    if (line.size() > start.size() && line.at(start.size()) != ' ')
        return std::nullopt;
    return capabilityWords(line.mid(start.size()));
}

std::optional<QByteArrayList> capabilityCode(const QByteArray &text)
{
    static const QByteArray start = "[CAPABILITY";
    if (text.size() < start.size() ||
        qstrnicmp(text.constData(), start.constData(), start.size()) != 0)
        return std::nullopt;
    // The list ends at the first ']' in the text: "[CAPABILITY IMAP4rev1 UIDPLUS] ok" gives
    // IMAP4REV1 and UIDPLUS. "[CAPABILITY]" gives an empty list.
    const qsizetype close = text.indexOf(']');
    if (close < 0 || (close > start.size() && text.at(start.size()) != ' '))
        return std::nullopt;
    return capabilityWords(text.mid(start.size(), close - start.size()));
}

Argument argument(const QByteArray &value)
{
    // quoted = DQUOTE *(any 7-bit character but CR, LF and NUL, with "\" and
    //          DQUOTE escaped by "\") DQUOTE
    QByteArray quoted = "\"";
    // The first byte that a quoted string cannot carry makes the raw value a literal. Until then,
    // '"' and '\' are escaped, so a"b becomes "a\"b".
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte == '\r' || byte == '\n' || byte >= 0x80)
            return {true, value};
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return {false, quoted};
}

std::optional<int> fetchNumber(const QByteArray &line)
{
    // "*" SP nz-number SP "FETCH" SP "("
    const QList<QByteArray> words = line.split(' ');
    // The FETCH line must have at least four words, because its data follows the "(". "* 5 FETCH
    // (RFC822 {10}" gives 5, and zero is refused.
    if (words.size() < 4 || words[0] != "*" || words[2].toUpper() != "FETCH" ||
        !words[3].startsWith('('))
        return std::nullopt;
    bool ok = false;
    const int n = words[1].toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

namespace
{

// Reads the tokens of a FETCH response across its lines and literals.
class Tokens
{
public:
    enum class Kind { Open, Close, Atom, String, End };
    struct Token {
        Kind kind;
        QByteArray value;
    };

    explicit Tokens(const Fetch &fetch) : m_fetch(fetch) {}

    // Answers End once the last line is used up, and keeps answering End on every later call.
    Token next()
    {
        skipBlanks();
        if (m_line >= m_fetch.lines.size())
            return {Kind::End, {}};
        const QByteArray &line = m_fetch.lines.at(m_line);
        // Moving to the next line leaves its leading blanks to the recursive call to skip.
        if (m_pos >= line.size()) {
            // Only the last line may end without a literal.
            ++m_line;
            m_pos = 0;
            return m_line >= m_fetch.lines.size() ? Token{Kind::End, {}} : next();
        }
        const char c = line.at(m_pos);
        if (c == '(') {
            ++m_pos;
            return {Kind::Open, {}};
        }
        if (c == ')') {
            ++m_pos;
            return {Kind::Close, {}};
        }
        if (c == '"')
            return {Kind::String, quoted(line)};
        if (c == '{')
            return {Kind::String, literal()};
        return {Kind::Atom, atom(line)};
    }

private:
    void skipBlanks()
    {
        while (m_line < m_fetch.lines.size() && m_pos < m_fetch.lines.at(m_line).size() &&
               m_fetch.lines.at(m_line).at(m_pos) == ' ')
            ++m_pos;
    }

    QByteArray quoted(const QByteArray &line)
    {
        QByteArray value;
        // A backslash takes the next byte as it stands; at the end of a line it is kept itself. A
        // string still open at the line's end throws.
        for (++m_pos; m_pos < line.size(); ++m_pos) {
            char c = line.at(m_pos);
            if (c == '"') {
                ++m_pos;
                return value;
            }
            if (c == '\\' && m_pos + 1 < line.size())
                c = line.at(++m_pos);
            value += c;
        }
        throw Error(QStringLiteral("An IMAP4 quoted string is not closed."));
    }

    QByteArray literal()
    {
        // The marker ends its line; the literal's bytes come before the next.
        if (m_line >= m_fetch.literals.size())
            throw Error(QStringLiteral("An IMAP4 literal is missing."));
        const QByteArray value = m_fetch.literals.at(m_line);
        ++m_line;
        m_pos = 0;
        return value;
    }

    QByteArray atom(const QByteArray &line)
    {
        // Atoms such as BODY[HEADER.FIELDS (FROM)] hold blanks and
        // parentheses inside their brackets.
        const qsizetype start = m_pos;
        // Counting brackets keeps BODY[HEADER.FIELDS (FROM)] one atom. Outside brackets, the atom
        // ends at a blank, a parenthesis, a quote or a brace.
        int brackets = 0;
        for (; m_pos < line.size(); ++m_pos) {
            const char c = line.at(m_pos);
            if (c == '[')
                ++brackets;
            else if (c == ']' && brackets > 0)
                --brackets;
            else if (brackets == 0 && (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{'))
                break;
        }
        return line.mid(start, m_pos - start);
    }

    const Fetch &m_fetch;
    qsizetype m_line = 0;
    qsizetype m_pos = 0;
};

Error malformed()
{
    return Error(QStringLiteral("The server sent a malformed FETCH response."));
}

void skipList(Tokens &tokens)
{
    // Called after the opening token, so depth starts at 1. If the input ends before the list
    // closes, the response is malformed.
    int depth = 1;
    while (depth > 0) {
        const Tokens::Token t = tokens.next();
        if (t.kind == Tokens::Kind::End)
            throw malformed();
        if (t.kind == Tokens::Kind::Open)
            ++depth;
        else if (t.kind == Tokens::Kind::Close)
            --depth;
    }
}

} // namespace

std::optional<QByteArray> fetchItem(const Fetch &fetch, const QByteArray &item)
{
    Tokens tokens(fetch);
    // Checks the "* n FETCH (" head before any item is read. Only the kind of the number is
    // checked, not its value.
    const auto star = tokens.next();
    const auto number = tokens.next();
    const auto word = tokens.next();
    if (star.value != "*" || number.kind != Tokens::Kind::Atom || word.value.toUpper() != "FETCH" ||
        tokens.next().kind != Tokens::Kind::Open)
        throw malformed();
    const QByteArray wanted = item.toUpper();
    std::optional<QByteArray> found;
    // Each pass reads one name and its value until the closing parenthesis. With lines "* 1 FETCH
    // (UID 7 RFC822 {3}" and ")" and literal "abc", RFC822 gives "abc".
    for (;;) {
        const Tokens::Token name = tokens.next();
        if (name.kind == Tokens::Kind::Close)
            return found;
        if (name.kind != Tokens::Kind::Atom)
            throw malformed();
        const Tokens::Token value = tokens.next();
        QByteArray bytes;
        switch (value.kind) {
        case Tokens::Kind::Open:
            skipList(tokens);
            break;
        case Tokens::Kind::String:
            bytes = value.value;
            break;
        case Tokens::Kind::Atom:
            if (value.value.toUpper() != "NIL")
                bytes = value.value;
            break;
        case Tokens::Kind::Close:
        case Tokens::Kind::End:
            throw malformed();
        }
        // A list value gives an empty result, as NIL does. If the item appears twice, the later
        // value wins.
        if (name.value.toUpper() == wanted)
            found = bytes;
    }
}

} // namespace ImapResponse
} // namespace bf
