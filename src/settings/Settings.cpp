#include "Settings.h"

#include "common/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace bf {

static constexpr int MaxValueLength = 2047;

Settings::Settings(const QString &path) : m_path(path) {}

void Settings::load() const
{
    const QFileInfo info(m_path);
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    if (size == m_loadedSize && time == m_loadedTime)
        return;
    m_sections.clear();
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
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    bool anySection = false;
    bool anyLine = false;
    Section *current = nullptr;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        anyLine = true;
        if (trimmed.startsWith(QLatin1Char('['))) {
            anySection = true;
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
            current = const_cast<Settings *>(this)->findSection(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = line.mid(eq + 1).toString();
        bool replaced = false;
        for (Entry &e : current->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                replaced = true; // the first occurrence wins, as profile readers do
                break;
            }
        }
        if (!replaced)
            current->entries.append(Entry{key, value});
    }
    if (bytes.contains('\0') || (anyLine && !anySection))
        m_problem = QStringLiteral("The settings file %1 is not a settings file: it holds %2.")
                        .arg(m_path, bytes.contains('\0') ? QStringLiteral("binary data")
                                                          : QStringLiteral("no [Section] line"));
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
    for (const Section &s : std::as_const(m_sections)) {
        if (s.entries.isEmpty())
            continue;
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    QSaveFile file(m_path);
    // Unbuffered, so that the count write() gives is what reached the file.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A full disk may take only part of the text; committing that would
    // replace the file with a cut-off copy and lose the settings after it.
    const QByteArray bytes = text.toUtf8();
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
    const QFileInfo info(m_path);
    m_loadedSize = info.size();
    m_loadedTime = info.lastModified();
}

const Settings::Section *Settings::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

Settings::Section *Settings::findSection(const QString &name)
{
    for (Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString Settings::readString(const QString &section, const QString &key, const QString &def) const
{
    load();
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value.left(MaxValueLength);
    }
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
    if (!ok)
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
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    bool found = false;
    for (Entry &e : s->entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = v;
            found = true;
            break;
        }
    }
    if (!found)
        s->entries.append(Entry{key, v});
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
    bool changed = false;
    for (qsizetype i = m_sections.size() - 1; i >= 0; --i) {
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.removeAt(i);
            changed = true;
        }
    }
    if (changed)
        save();
}

void Settings::deleteKey(const QString &section, const QString &key)
{
    load();
    Section *s = findSection(section);
    if (!s)
        return;
    for (qsizetype i = 0; i < s->entries.size(); ++i) {
        if (s->entries[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            s->entries.removeAt(i);
            save();
            return;
        }
    }
}

bool Settings::sectionExists(const QString &section) const
{
    load();
    const Section *s = findSection(section);
    return s && !s->entries.isEmpty();
}

QStringList Settings::keys(const QString &section) const
{
    load();
    QStringList list;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            list.append(e.key);
    return list;
}

} // namespace bf
