#pragma once

#include "common/Error.h"
#include "protocols/LineConnection.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A line connection that plays a dialogue: each step is a line the client
// must send ("C: ...") or a line the server answers ("S: ..."). A write that
// differs from the script, or a read where the client should be talking,
// is recorded as the failure and thrown as bf::Error, so the session under
// test stops right there. Tests then check failure() and finished().
class SmtpScriptConnection : public bf::LineConnection
{
public:
    SmtpScriptConnection &client(const QByteArray &line) { return step('C', line); }
    SmtpScriptConnection &server(const QByteArray &line) { return step('S', line); }
    // Expects every line of a whole block the client writes (a message body).
    SmtpScriptConnection &clientBlock(const QByteArray &block)
    {
        QList<QByteArray> lines = block.split('\n');
        if (!block.isEmpty() && block.endsWith('\n'))
            lines.removeLast();
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            client(line);
        }
        return *this;
    }
    // Makes open() fail with this text.
    void refuseOpen(const QString &text) { m_refusal = text; }

    void open(const QString &host, quint16 port, bool tls) override
    {
        m_opened.append(QStringLiteral("%1:%2%3").arg(host).arg(port).arg(
            tls ? QStringLiteral(" tls") : QString()));
        if (!m_refusal.isEmpty())
            throw bf::Error(m_refusal);
        m_open = true;
    }

    QByteArray readLine() override
    {
        if (!m_open)
            fail(QStringLiteral("read on a closed connection"));
        if (m_next >= m_steps.size())
            fail(QStringLiteral("read after the end of the script"));
        const Step &s = m_steps.at(m_next);
        if (s.who != 'C' && !m_pending.isEmpty())
            fail(QStringLiteral("read with an unfinished line written: ") +
                 QString::fromUtf8(m_pending));
        if (s.who != 'S')
            fail(QStringLiteral("read while the client should send \"%1\"")
                     .arg(QString::fromUtf8(s.line)));
        ++m_next;
        return s.line;
    }

    QByteArray readBytes(qint64) override
    {
        fail(QStringLiteral("readBytes is not used by SMTP"));
        return {};
    }

    void write(const QByteArray &bytes) override
    {
        if (!m_open)
            fail(QStringLiteral("write on a closed connection"));
        m_pending += bytes;
        qsizetype end;
        while ((end = m_pending.indexOf("\r\n")) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 2);
            m_written.append(line);
            if (m_next >= m_steps.size() || m_steps.at(m_next).who != 'C')
                fail(QStringLiteral("unexpected line from the client: \"%1\"")
                         .arg(QString::fromUtf8(line)));
            if (m_steps.at(m_next).line != line)
                fail(QStringLiteral("client sent \"%1\", the script expects \"%2\"")
                         .arg(QString::fromUtf8(line), QString::fromUtf8(m_steps.at(m_next).line)));
            ++m_next;
        }
    }

    void close() override
    {
        m_open = false;
        ++m_closeCount;
    }
    bool isOpen() const override { return m_open; }

    const QString &failure() const { return m_failure; }
    bool finished() const { return m_next == m_steps.size() && m_pending.isEmpty(); }
    QString remaining() const
    {
        return m_next < m_steps.size() ? QString::fromUtf8(m_steps.at(m_next).line) : QString();
    }
    const QStringList &opened() const { return m_opened; }
    int closeCount() const { return m_closeCount; }
    const QList<QByteArray> &written() const { return m_written; }

private:
    struct Step {
        char who;
        QByteArray line;
    };
    SmtpScriptConnection &step(char who, const QByteArray &line)
    {
        m_steps.append({who, line});
        return *this;
    }
    [[noreturn]] void fail(const QString &text)
    {
        if (m_failure.isEmpty())
            m_failure = text;
        throw bf::Error(QStringLiteral("script: ") + text);
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QByteArray m_pending;
    QList<QByteArray> m_written;
    QStringList m_opened;
    QString m_refusal;
    bool m_open = false;
    int m_closeCount = 0;
    QString m_failure;
};
