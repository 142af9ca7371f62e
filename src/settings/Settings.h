#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace bf {

// The one reader and writer of the settings file (MailClient.ini), in the
// classic profile-file format:
//
//   file    = *( section / comment / blank )
//   section = "[" name "]" EOL *( key "=" value EOL )
//
// Section and key names are compared without regard to case. A read looks at
// the file as it is at that moment (the parsed text is reused while the file
// is unchanged) and returns at most 2047 characters. Every write reaches the
// file at once: the whole file is written to a temporary file beside it, synced
// and renamed over the old one, so a crash never leaves half a settings file.
// The file is created readable by its owner only, since it holds passwords.
// A write the file system refuses throws bf::Error("Unable to write to <path>"),
// and so does a write to a file that exists but cannot be read, which is never
// replaced.
class Settings {
public:
    explicit Settings(const QString &path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer: non-zero is true; a value that is not a number gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Removes the section header and all its keys.
    void eraseSection(const QString &section);
    // Removes one key; nothing happens when it is absent.
    void deleteKey(const QString &section, const QString &key);
    // True when the section holds at least one key.
    bool sectionExists(const QString &section) const;
    // The keys of a section in file order.
    QStringList keys(const QString &section) const;

    // Why the file cannot serve as a settings file, naming it: it cannot be
    // read, or it holds no settings at all (binary data, text without a
    // single "[Section]" line). Empty when it is fine or does not exist.
    QString problem() const;

    // Parses an integer by the file's rules; false when it is not a number.
    static bool parseInteger(const QString &text, int *value);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    void load() const;
    void save();
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);

    QString m_path;
    mutable QList<Section> m_sections;
    mutable QDateTime m_loadedTime;
    mutable qint64 m_loadedSize = -2;
    mutable bool m_unreadable = false;
    mutable QString m_problem;
};

} // namespace bf
