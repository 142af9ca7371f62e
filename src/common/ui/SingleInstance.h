#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace bf
{

// One running program per program folder. The first program takes the
// folder's lock file and listens on a local socket named after the folder;
// a second one finds the lock held, hands its message (a mailto link, or
// nothing) to the first through the socket and ends. A lock left by a
// program that crashed is taken over (QLockFile finds its process gone).
//
// The exchange on the socket: the message as a 4-byte big-endian length and
// that many bytes of UTF-8; the running program answers "OK\n" once it has
// the whole message.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &programFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        First,      // this is the running program now; received() brings messages
        HandedOver, // another program has the message; end this one
        Failed,     // another program holds the folder but did not answer
    };
    // On Failed, `error` says what went wrong. A folder where no lock can be
    // made (read-only) gives First without a lock.
    Start start(const QString &message, QString &error);

    // The socket name of a program folder (per user and folder).
    static QString serverName(const QString &programFolder);

    static constexpr qint32 maxMessage = 16 * 1024 * 1024;

signals:
    void received(const QString &message);

private:
    bool handOver(const QString &message, QString &error) const;
    void listen();
    void readFrom(QLocalSocket *socket);

    QString m_folder;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace bf
