#include "HtmlToText.h"

#include "common/TextLines.h"

#include "HtmlTokenizer.h"

#include <string_view>

namespace bf
{

namespace
{

using Kind = HtmlTokenizer::Kind;

const QLatin1StringView kCrLf("\r\n");

// The tag names the conversion reacts to; every other name is ignored.
enum class Tag {
    Other,
    A,
    EndA,
    Br,
    Li,
    Ol,
    EndOl,
    Ul,
    EndUl,
    Title,
    Style,
    EndStyle,
    Script,
    EndScript
};

// Tag-name tokens hold only ASCII letters, "!", "/" and digits, so folding
// the letters to lower case by hand is the whole case-insensitive compare.
Tag classifyTag(QStringView name)
{
    constexpr qsizetype kLongest = 7; // "/script"
    if (name.isEmpty() || name.size() > kLongest)
        return Tag::Other;
    char lower[kLongest];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        lower[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    static constexpr struct {
        std::string_view name;
        Tag tag;
    } kTags[] = {{"a", Tag::A},
                 {"/a", Tag::EndA},
                 {"br", Tag::Br},
                 {"li", Tag::Li},
                 {"ol", Tag::Ol},
                 {"/ol", Tag::EndOl},
                 {"ul", Tag::Ul},
                 {"/ul", Tag::EndUl},
                 {"title", Tag::Title},
                 {"style", Tag::Style},
                 {"/style", Tag::EndStyle},
                 {"script", Tag::Script},
                 {"/script", Tag::EndScript}};
    const std::string_view key(lower, size_t(name.size()));
    for (const auto &t : kTags) {
        if (t.name == key)
            return t.tag;
    }
    return Tag::Other;
}

bool isHref(QStringView name)
{
    return name.size() == 4 && name.compare(QLatin1StringView("href"), Qt::CaseInsensitive) == 0;
}

// Trimming removes every character up to 32 (blanks and control characters).
bool hasNonBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return true;
    }
    return false;
}

// The conversion state. It lives for one conversion and carries the flags,
// the link target and the list counter from one source line to the next.
class Converter
{
public:
    // With `asLines`, each output line goes to a list of its own instead of
    // the text.
    explicit Converter(qsizetype sourceLength, bool asLines = false)
        : m_asLines(asLines), m_hrefBudget(qint64(16) * 1024 * 1024 + 2 * qint64(sourceLength))
    {
        if (!asLines)
            m_out.reserve(sourceLength);
    }

    void convertLine(QStringView line);
    bool hasText() const { return m_outHasText; }
    QString takeResult() { return std::move(m_out); }
    QStringList takeLines() { return std::move(m_lines); }

private:
    void onTag(Tag tag);
    // "Put in front of the line text": the front part is kept reversed, so
    // that a line of many <li> tags costs no more than its length.
    void prepend(QStringView text)
    {
        for (qsizetype i = text.size(); i-- > 0;)
            m_frontReversed.append(text[i]);
    }
    void clearLine()
    {
        m_line.clear();
        m_frontReversed.clear();
    }
    bool lineHasText() const { return !m_frontReversed.isEmpty() || hasNonBlank(m_line); }
    void emitLine(bool hasText);

    HtmlTokenizer m_tokenizer;
    bool m_asLines;
    QString m_out;
    QStringList m_lines;
    bool m_outHasText = false;
    QString m_line;
    QString m_frontReversed; // "Title: ", "-" and "1." prefixes, all non-blank
    QString m_href;
    qint64 m_hrefBudget;
    qint64 m_counter = 0;
    bool m_lastAttributeIsHref = false;
    bool m_hrefSeen = false;
    bool m_inAnchor = false;
    bool m_inStyle = false;
    bool m_inScript = false;
    bool m_inUnorderedList = false;
    bool m_inOrderedList = false;
};

void Converter::emitLine(bool hasText)
{
    m_outHasText = m_outHasText || hasText;
    if (m_asLines) {
        QString line(m_frontReversed.size() + m_line.size(), Qt::Uninitialized);
        QChar *to = line.data();
        for (qsizetype i = m_frontReversed.size(); i-- > 0;)
            *to++ = m_frontReversed[i];
        std::copy(m_line.cbegin(), m_line.cend(), to);
        m_lines.append(std::move(line));
        return;
    }
    for (qsizetype i = m_frontReversed.size(); i-- > 0;)
        m_out.append(m_frontReversed[i]);
    m_out.append(m_line);
    m_out.append(kCrLf);
}

void Converter::onTag(Tag tag)
{
    switch (tag) {
    case Tag::Br:
        emitLine(lineHasText());
        clearLine();
        break;
    case Tag::Style:
        m_inStyle = true;
        break;
    case Tag::EndStyle:
        m_inStyle = false;
        break;
    case Tag::Script:
        m_inScript = true;
        break;
    case Tag::EndScript:
        m_inScript = false;
        break;
    case Tag::A:
        m_inAnchor = true;
        break;
    case Tag::EndA:
        // The target text is never reset here, so a second link on the same
        // line brings both targets; the budget only stops hostile input.
        if (m_hrefSeen && m_href.size() <= m_hrefBudget) {
            m_line.append(m_href);
            m_hrefBudget -= m_href.size();
        }
        m_inAnchor = false;
        m_hrefSeen = false;
        break;
    case Tag::Title:
        prepend(u"Title: ");
        break;
    case Tag::Ul:
        m_inUnorderedList = true;
        break;
    case Tag::EndUl:
        m_inUnorderedList = false;
        break;
    case Tag::Ol:
        m_inOrderedList = true;
        break;
    case Tag::EndOl:
        m_inOrderedList = false;
        break;
    case Tag::Li:
        if (m_inUnorderedList)
            prepend(u"-");
        if (m_inOrderedList) {
            ++m_counter;
            prepend(QString::number(m_counter) + u'.');
        }
        break;
    case Tag::Other:
        break;
    }
}

void Converter::convertLine(QStringView line)
{
    clearLine();
    m_tokenizer.startLine(line);
    for (;;) {
        const HtmlTokenizer::Token token = m_tokenizer.next();
        switch (token.kind) {
        case Kind::EndOfLine:
            if (lineHasText()) {
                if (!m_inStyle && !m_inScript)
                    emitLine(true);
                if (!m_inAnchor)
                    m_href.clear();
            }
            return;
        case Kind::AttributeName:
            m_lastAttributeIsHref = isHref(token.text);
            m_hrefSeen = m_hrefSeen || m_lastAttributeIsHref;
            break;
        case Kind::AttributeValue:
            // Cuts off the quotes of a quoted value, and the first and last
            // characters of an unquoted one alike.
            if (m_lastAttributeIsHref && token.text.size() >= 3)
                m_href.append(token.text.sliced(1, token.text.size() - 2));
            break;
        case Kind::TagName:
            onTag(classifyTag(token.text));
            break;
        case Kind::Text:
            if (m_inAnchor) {
                m_line.append(u'(');
                m_line.append(token.text);
                m_line.append(u") ");
            } else if (!m_inStyle) {
                m_line.append(token.text);
            }
            break;
        case Kind::Entity:
        case Kind::Comment:
        case Kind::Blank:
        case Kind::Symbol:
            break;
        }
    }
}

// Calls f with every line of text, split at CR LF, CR or LF. A text ending in
// a line end has an empty last line, so joining the lines with CR LF gives a
// CR LF text back unchanged.
template <typename F> void forEachLine(QStringView text, F f)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        f(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    f(text.sliced(start));
}

QString joinedWithCrLf(const QString &text)
{
    bool alreadyCrLf = true;
    for (qsizetype i = 0; i < text.size() && alreadyCrLf; ++i) {
        if (text[i] == u'\n')
            alreadyCrLf = i > 0 && text[i - 1] == u'\r';
        else if (text[i] == u'\r')
            alreadyCrLf = i + 1 < text.size() && text[i + 1] == u'\n';
    }
    if (alreadyCrLf)
        return text;
    QString joined;
    joined.reserve(text.size() + text.size() / 16);
    bool first = true;
    forEachLine(text, [&](QStringView line) {
        if (!first)
            joined.append(kCrLf);
        joined.append(line);
        first = false;
    });
    return joined;
}

} // namespace

QString htmlToText(const QString &html)
{
    Converter converter(html.size());
    forEachLine(html, [&](QStringView line) { converter.convertLine(line); });
    if (!converter.hasText())
        return joinedWithCrLf(html);
    return converter.takeResult();
}

QStringList htmlToTextLines(const QString &html)
{
    Converter converter(html.size(), true);
    forEachLine(html, [&](QStringView line) { converter.convertLine(line); });
    if (!converter.hasText())
        return splitLines(joinedWithCrLf(html));
    return converter.takeLines();
}

} // namespace bf
