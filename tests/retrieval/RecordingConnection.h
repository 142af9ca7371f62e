#pragma once

#include "protocols/LineConnection.h"

#include <QByteArrayList>

#include <functional>

// Passes everything through to a real connection and keeps the lines the
// client wrote. A rewrite function may change a line on its way out, to make
// the real server refuse one command (a fault no real server gives on its own).
class RecordingConnection : public bf::LineConnection
{
public:
    explicit RecordingConnection(bf::LineConnection &inner) : m_inner(inner)
    {
        m_inner.setStatusHandler([this](const QString &text) { status(text); });
    }

    QByteArrayList lines;
    std::function<QByteArray(const QByteArray &)> rewrite;

    void open(const QString &host, quint16 port, bool tls) override
    {
        m_inner.open(host, port, tls);
    }
    QByteArray readLine() override { return m_inner.readLine(); }
    QByteArray readBytes(qint64 count) override { return m_inner.readBytes(count); }
    std::optional<QByteArray> readDataLine(qint64 maxLength) override
    {
        return m_inner.readDataLine(maxLength);
    }
    void skipBytes(qint64 count) override { m_inner.skipBytes(count); }
    void setConnectTimeout(int milliseconds) override { m_inner.setConnectTimeout(milliseconds); }
    void write(const QByteArray &bytes) override
    {
        for (const QByteArray &line : bytes.split('\n'))
            if (!line.isEmpty())
                lines.append(line.endsWith('\r') ? line.chopped(1) : line);
        m_inner.write(rewrite ? rewrite(bytes) : bytes);
    }
    void close() override { m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }

    bool sent(const QByteArray &start) const
    {
        for (const QByteArray &line : lines)
            if (line.startsWith(start))
                return true;
        return false;
    }

private:
    bf::LineConnection &m_inner;
};
