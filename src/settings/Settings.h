#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace bf
{

// The one reader and writer of the settings file (MailClient.ini), in the
// classic profile-file format:
//
//   file    = *( line EOL )
//   line    = "[" name "]" / key "=" value / comment / blank / other
//   comment = *WSP ";" *CHAR
//
// A key line belongs to the section opened last above it; section and key
// names are compared without regard to case, and the first of several equal
// keys is the one read. A read looks at the file as it is at that moment (the
// parsed file is reused while it is unchanged) and returns at most 2047
// characters. The file is parsed once into an index, so a read costs the same
// whatever the file's size.
//
// Every write reaches the file at once: the whole file is written to a
// temporary file beside it, synced and renamed over the old one, so a crash
// never leaves half a settings file. A rewrite keeps every line it did not
// change where it was, comments, blank lines and lines it does not understand
// included. A file that is not valid UTF-8 (older versions wrote the 8-bit
// code page) is read as Latin-1 and written back as Latin-1 while every value
// fits in it; a value that does not fit switches the file to UTF-8.
//
// The file is created readable by its owner only, since it holds passwords.
// A write the file system refuses throws bf::Error("Unable to write to <path>"),
// and so does a write to a file that exists but cannot be read, which is never
// replaced.
class Settings
{
public:
    explicit Settings(const QString &path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else, and a
    // number that does not fit in an int, gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer: non-zero is true; a value that is not a number gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Removes the section header and all its keys; comment and other lines
    // inside it stay where they are.
    void eraseSection(const QString &section);
    // Removes the key; nothing happens when it is absent.
    void deleteKey(const QString &section, const QString &key);
    // True when the section holds at least one key.
    bool sectionExists(const QString &section) const;
    // The keys of a section in file order.
    QStringList keys(const QString &section) const;
    // The largest n from 1 to limit whose section "n" exists (holds a key),
    // 0 when there is none. Costs time in the sections there are, not in limit.
    int lastNumberedSection(int limit) const;
    // The keys "0", "1", ... below count that the section holds, as number and
    // value in number order. Costs time in the keys that exist, not in count,
    // so a count of a million in the file is no burden.
    QList<std::pair<int, QString>> numberedValues(const QString &section, int count) const;

    // Why the file cannot serve as a settings file, naming it: it cannot be
    // read, or it holds no settings at all (binary data, text without a
    // single "[Section]" line). Empty when it is fine or does not exist.
    QString problem() const;

    // Parses an integer by the file's rules; false when it is not a number or
    // does not fit in an int.
    static bool parseInteger(const QString &text, int *value);

private:
    // One line of the file as it stands there. Lines that are neither a
    // section header nor a key are kept as read; so are headers and keys
    // until they change.
    struct Line {
        enum Kind : quint8 { Other, Header, Entry };
        Kind kind = Other;
        qsizetype equals = -1; // Entry: where its "=" stands
        QStringView read;      // the line as read, in m_text
        QString written;       // the line as changed, when it changed
        QStringView text() const { return written.isNull() ? read : QStringView(written); }
        void setText(const QString &t) { written = t; }
    };
    struct SectionIndex {
        qsizetype lastLine = -1;   // last header or key line: new keys go after it
        QList<qsizetype> keyLines; // the first line of each distinct key, in file order
        // Folded key -> line, for sections too long to search key by key.
        QHash<QString, qsizetype> bigKeys;
    };

    void load() const;
    void parse(const QString &text) const;
    void buildIndex() const;
    void noteProblem(const QByteArray &bytes) const;
    void save();
    const SectionIndex *findSection(const QString &name) const;
    // The line of a key, or -1.
    qsizetype findKey(const QString &section, const QString &key) const;
    qsizetype findKey(const SectionIndex &section, QStringView key) const;
    // The form in which names are compared: case-folded.
    static QString fold(QStringView name);
    static QStringView headerName(const Line &l);
    static QStringView entryKey(const Line &l) { return l.text().left(l.equals).trimmed(); }
    static QStringView entryValue(const Line &l) { return l.text().mid(l.equals + 1); }
    static bool isBlank(const Line &l)
    {
        return l.kind == Line::Other && l.text().trimmed().isEmpty();
    }

    QString m_path;
    mutable QString m_text; // the file as read; lines not changed since point into it
    mutable QList<Line> m_lines;
    mutable QHash<QString, SectionIndex> m_sections; // by folded name
    mutable bool m_latin1 = false;                   // the file was read as Latin-1
    mutable bool m_bom = false;                      // the file began with a UTF-8 byte-order mark
    mutable qint64 m_loadedTime = 0;                 // modification time in nanoseconds
    mutable qint64 m_loadedSize = -2;
    mutable bool m_unreadable = false;
    mutable QString m_problem;
};

} // namespace bf
