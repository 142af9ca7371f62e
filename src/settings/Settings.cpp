#include "Settings.h"

#include "common/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <climits>

#include <sys/stat.h>

namespace bf
{

// The size (-1 when there is no file) and the modification time, in
// nanoseconds, of the file: what tells whether it changed since it was read.
// One stat call, since settings are read for every message stored.
static void fileStamp(const QString &path, qint64 *size, qint64 *time)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *size = -1;
        *time = 0;
        return;
    }
    *size = qint64(st.st_size);
    *time = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

static constexpr int MaxValueLength = 2047;
static const QByteArray Utf8Bom("\xEF\xBB\xBF");

Settings::Settings(const QString &path) : m_path(path)
{
}

void Settings::load() const
{
    qint64 size;
    qint64 time;
    fileStamp(m_path, &size, &time);
    if (size == m_loadedSize && time == m_loadedTime)
        return;
    m_lines.clear();
    m_text.clear();
    m_latin1 = false;
    m_bom = false;
    m_loadedSize = size;
    m_loadedTime = time;
    m_unreadable = false;
    m_problem.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Reads give their defaults, but a write must not replace a file we
        // could not read: it would lose every other setting in it.
        m_unreadable = size >= 0;
        if (m_unreadable)
            m_problem = QStringLiteral("The settings file %1 cannot be read: %2.")
                            .arg(m_path, file.errorString());
        buildIndex();
        return;
    }
    QByteArray bytes = file.readAll();
    m_bom = bytes.startsWith(Utf8Bom);
    if (m_bom)
        bytes.remove(0, Utf8Bom.size());
    // Older versions, and editors set to the 8-bit code page, wrote the file in
    // Latin-1. Reading that as UTF-8 would turn every accented letter into a
    // replacement character and lose it for good at the next write. Read as
    // Latin-1, every byte comes back as it was (a byte-order mark too).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_text = utf8.decode(bytes);
    if (utf8.hasError()) {
        m_text = QString::fromLatin1(bytes);
        m_latin1 = true;
    }
    parse(m_text);
    buildIndex();
    noteProblem(bytes);
}

void Settings::noteProblem(const QByteArray &bytes) const
{
    // A file that holds settings has a "[Section]" line; binary data or text
    // without one is some other file, which is told rather than read as empty.
    bool anySection = false;
    bool anyLine = false;
    for (const Line &l : std::as_const(m_lines)) {
        if (l.kind == Line::Header) {
            anySection = true;
            break;
        }
        const QStringView trimmed = l.text().trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';')))
            anyLine = true;
    }
    const bool binary = bytes.contains('\0');
    if (binary || (anyLine && !anySection))
        m_problem = QStringLiteral("The settings file %1 is not a settings file: it holds %2.")
                        .arg(m_path, binary ? QStringLiteral("binary data")
                                            : QStringLiteral("no [Section] line"));
}

void Settings::parse(const QString &text) const
{
    bool inSection = false;
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    m_lines.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines[i];
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the end of the last line, not a line of its own
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        Line l;
        l.read = line;
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            l.kind = Line::Header;
            inSection = true;
        } else if (inSection && !trimmed.startsWith(QLatin1Char(';'))) {
            l.equals = line.indexOf(QLatin1Char('='));
            if (l.equals >= 0)
                l.kind = Line::Entry;
        }
        m_lines.append(std::move(l));
    }
}

QString Settings::fold(QStringView name)
{
    // Names are nearly always ASCII, folded here without a second copy.
    QString folded(name.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return name.toString().toCaseFolded();
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return folded;
}

QStringView Settings::headerName(const Line &l)
{
    const QStringView trimmed = l.text().trimmed();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

void Settings::buildIndex() const
{
    m_sections.clear();
    SectionIndex *section = nullptr; // valid until m_sections grows, at a header
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.kind == Line::Header) {
            section = &m_sections[fold(headerName(l))];
            section->lastLine = i;
        } else if (l.kind == Line::Entry && section) {
            const QStringView key = entryKey(l);
            if (findKey(*section, key) < 0) {
                section->keyLines.append(i);
                if (!section->bigKeys.isEmpty()) {
                    section->bigKeys.insert(fold(key), i);
                } else if (section->keyLines.size() == 16) {
                    // From here on a search key by key would make reading
                    // the file grow with the square of the section's length.
                    for (const qsizetype k : std::as_const(section->keyLines))
                        section->bigKeys.insert(fold(entryKey(m_lines[k])), k);
                }
            }
            section->lastLine = i;
        }
    }
}

QString Settings::problem() const
{
    load();
    return m_problem;
}

void Settings::save()
{
    if (m_unreadable) {
        m_loadedSize = -2;
        throw Error(QStringLiteral("Unable to write to %1").arg(m_path));
    }
    QString text;
    qsizetype size = 0;
    for (const Line &l : std::as_const(m_lines))
        size += l.text().size() + 2;
    text.reserve(size);
    for (const Line &l : std::as_const(m_lines)) {
        text += l.text();
        text += QLatin1String("\r\n");
    }
    bool latin1 = m_latin1;
    if (latin1)
        latin1 =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    if (m_bom)
        bytes.prepend(Utf8Bom);

    QSaveFile file(m_path);
    // Unbuffered, so that the count write() gives is what reached the file.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A full disk may take only part of the text; committing that would
    // replace the file with a cut-off copy and lose the settings after it.
    if (ok)
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        m_loadedSize = -2; // re-read the file as it is on the next access
        throw Error(QStringLiteral("Unable to write to %1").arg(m_path));
    }
    m_latin1 = latin1;
    fileStamp(m_path, &m_loadedSize, &m_loadedTime);
}

const Settings::SectionIndex *Settings::findSection(const QString &name) const
{
    const auto it = m_sections.constFind(fold(name));
    return it == m_sections.cend() ? nullptr : &it.value();
}

qsizetype Settings::findKey(const QString &section, const QString &key) const
{
    const SectionIndex *s = findSection(section);
    return s ? findKey(*s, key) : -1;
}

qsizetype Settings::findKey(const SectionIndex &section, QStringView key) const
{
    if (!section.bigKeys.isEmpty())
        return section.bigKeys.value(fold(key), -1);
    for (const qsizetype line : section.keyLines)
        if (entryKey(m_lines[line]).compare(key, Qt::CaseInsensitive) == 0)
            return line;
    return -1;
}

QString Settings::readString(const QString &section, const QString &key, const QString &def) const
{
    load();
    const qsizetype line = findKey(section, key);
    if (line >= 0)
        return entryValue(m_lines[line]).left(MaxValueLength).toString();
    return def.left(MaxValueLength);
}

bool Settings::parseInteger(const QString &text, int *value)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}

int Settings::readInteger(const QString &section, const QString &key, int def) const
{
    int v = def;
    return parseInteger(readString(section, key, QString()), &v) ? v : def;
}

bool Settings::readBool(const QString &section, const QString &key, bool def) const
{
    int v = 0;
    return parseInteger(readString(section, key, QString()), &v) ? v != 0 : def;
}

void Settings::writeString(const QString &section, const QString &key, const QString &value)
{
    load();
    // Values are single lines: a line break would start a new key.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype existing = findKey(section, key);
    if (existing >= 0) {
        // The key keeps its spelling; only the value changes.
        Line &l = m_lines[existing];
        const QString name = entryKey(l).toString();
        l.setText(name + QLatin1Char('=') + v);
        l.equals = name.size();
        save();
        return;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.setText(key + QLatin1Char('=') + v);
    entry.equals = key.size();
    if (const SectionIndex *s = findSection(section)) {
        m_lines.insert(s->lastLine + 1, entry);
    } else {
        if (!m_lines.isEmpty() && !isBlank(m_lines.last()))
            m_lines.append(Line()); // a blank line before the new section
        Line header;
        header.kind = Line::Header;
        header.setText(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(header);
        m_lines.append(entry);
    }
    buildIndex();
    save();
}

void Settings::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void Settings::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::eraseSection(const QString &section)
{
    load();
    if (!findSection(section))
        return;
    // The header, the keys and the blank lines of the section go; comments and
    // lines we do not understand are the user's and stay where they were.
    const QString target = fold(section);
    bool inTarget = false;
    QList<Line> kept;
    kept.reserve(m_lines.size());
    for (Line &l : m_lines) {
        if (l.kind == Line::Header)
            inTarget = fold(headerName(l)) == target;
        if (inTarget && (l.kind != Line::Other || isBlank(l)))
            continue;
        kept.append(std::move(l));
    }
    m_lines = std::move(kept);
    buildIndex();
    save();
}

void Settings::deleteKey(const QString &section, const QString &key)
{
    load();
    if (findKey(section, key) < 0)
        return;
    // Every occurrence goes, so that the key is absent afterwards and a
    // later duplicate does not come to light.
    const QString target = fold(section);
    const QString folded = fold(key);
    bool inTarget = false;
    QList<Line> kept;
    kept.reserve(m_lines.size());
    for (Line &l : m_lines) {
        if (l.kind == Line::Header)
            inTarget = fold(headerName(l)) == target;
        if (inTarget && l.kind == Line::Entry && fold(entryKey(l)) == folded)
            continue;
        kept.append(std::move(l));
    }
    m_lines = std::move(kept);
    buildIndex();
    save();
}

bool Settings::sectionExists(const QString &section) const
{
    load();
    const SectionIndex *s = findSection(section);
    return s && !s->keyLines.isEmpty();
}

QStringList Settings::keys(const QString &section) const
{
    load();
    QStringList list;
    if (const SectionIndex *s = findSection(section))
        for (const qsizetype line : s->keyLines)
            list.append(entryKey(m_lines[line]).toString());
    return list;
}

int Settings::lastNumberedSection(int limit) const
{
    load();
    int last = 0;
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
        bool ok = false;
        const int n = it.key().toInt(&ok, 10);
        if (ok && n > last && n <= limit && !it->keyLines.isEmpty() &&
            QString::number(n) == it.key())
            last = n;
    }
    return last;
}

QList<std::pair<int, QString>> Settings::numberedValues(const QString &section, int count) const
{
    load();
    QList<std::pair<int, QString>> list;
    const SectionIndex *s = findSection(section);
    if (!s)
        return list;
    for (const qsizetype line : s->keyLines) {
        const QStringView key = entryKey(m_lines[line]);
        bool ok = false;
        const int n = key.toInt(&ok, 10);
        // Only the key that a read of QString::number(n) finds counts.
        if (!ok || n < 0 || n >= count || QString::number(n) != key)
            continue;
        list.append({n, entryValue(m_lines[line]).left(MaxValueLength).toString()});
    }
    std::sort(list.begin(), list.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return list;
}

} // namespace bf
