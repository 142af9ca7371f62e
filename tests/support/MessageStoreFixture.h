#pragma once

#include "settings/Settings.h"
#include "store/TDataForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A store in a temporary program folder, with its settings file and
// attachments folder, and short ways to put messages into it.
class MessageStoreFixture
{
public:
    MessageStoreFixture()
        : m_dir(std::make_unique<QTemporaryDir>()),
          m_data(std::make_unique<bf::TDataForm>(m_dir->path())),
          m_settings(std::make_unique<bf::Settings>(
              QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini"))))
    {
        QDir().mkpath(m_data->attachmentsFolder());
    }

    bf::TDataForm &data() { return *m_data; }
    bf::Settings &settings() { return *m_settings; }
    QString folder() const { return m_dir->path(); }
    QString attachmentsFolder() const { return m_data->attachmentsFolder(); }

    // Stores a message (writing the columns directly, as a received one is)
    // and returns its ID. The shared mailbox table is left on that mailbox.
    qint64 add(const QString &mailbox, const QString &hdrs, const QString &msg, int read = 0,
               bool hasAttc = false)
    {
        m_data->selectMailbox(mailbox);
        bf::Table &t = m_data->MailboxTbl;
        t.insert();
        t.setInteger(QStringLiteral("READ"), read);
        t.setString(QStringLiteral("Hdrs"), hdrs);
        t.setString(QStringLiteral("Msg"), msg);
        t.setBool(QStringLiteral("HasAttc"), hasAttc);
        t.post();
        return t.asInteger(QStringLiteral("ID"));
    }

    void addAttachmentList(qint64 id, const QString &mailbox, const QString &attcs)
    {
        bf::Statement st(
            m_data->database(),
            QStringLiteral("INSERT INTO Attachm (MSGID, MbxID, ATTCS) VALUES (?1, ?2, ?3)"));
        st.bind(1, id).bind(2, mailbox).bind(3, attcs);
        st.exec();
    }

    // One column of one message, read straight from the store; an invalid
    // QVariant when the row does not exist.
    QVariant column(const QString &mailbox, qint64 id, const QString &column)
    {
        bf::Statement st(m_data->database(), QStringLiteral("SELECT ") + column +
                                                 QStringLiteral(" FROM ") +
                                                 QString(mailbox + QStringLiteral("MBX")) +
                                                 QStringLiteral(" WHERE ID = ?1"));
        st.bind(1, id);
        return st.step() ? st.value(0) : QVariant();
    }

    qint64 count(const QString &table)
    {
        bf::Statement st(m_data->database(), QStringLiteral("SELECT count(*) FROM ") + table);
        st.step();
        return st.integer(0);
    }

    // The attachment lists as "MSGID|MbxID|ATTCS" lines, in table order.
    QStringList attachmentRows()
    {
        QStringList rows;
        bf::Statement st(m_data->database(),
                         QStringLiteral("SELECT MSGID, MbxID, ATTCS FROM Attachm ORDER BY rowid"));
        while (st.step())
            rows.append(st.text(0) + QLatin1Char('|') + st.text(1) + QLatin1Char('|') + st.text(2));
        return rows;
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(QDir(attachmentsFolder()).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<bf::TDataForm> m_data;
    std::unique_ptr<bf::Settings> m_settings;
};
