/*
 * Keeps one running program per program folder with a lock file and a local socket. start() either
 * takes the lock and listens, or finds it held, sends its message to the holder and reports
 * whether that program answered. A folder where no lock file can be made runs without a lock. The
 * listener reads length-prefixed UTF-8 messages, answers "OK\n" and emits received().
 */
#include "common/ui/SingleInstance.h"
#include "settings/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <unistd.h>

namespace bf
{

namespace
{

// Resolves links so that two spellings of one folder give the same socket name. For a folder that
// does not exist, canonicalFilePath is empty, and the cleaned absolute path is used instead.
QString canonical(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : c;
}

} // namespace

SingleInstance::SingleInstance(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(programFolder),
      m_lock(QDir(programFolder).filePath(ProgramFolder::lockFileName()))
{
    // Never stale by age: only a lock whose program is gone is taken over.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &programFolder)
{
    // The user id and the first 20 hex digits of a SHA-1 of the folder make the name unique per
    // user and folder, at a fixed length.
    const QByteArray hash =
        QCryptographicHash::hash(canonical(programFolder).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(20);
    return QStringLiteral("brightfern-mail-%1-%2")
        .arg(QString::number(::getuid()), QString::fromLatin1(hash));
}

SingleInstance::Start SingleInstance::start(const QString &message, QString &error)
{
    // Tries once, without waiting.
    if (m_lock.tryLock(0)) {
        listen();
        return Start::First;
    }
    if (m_lock.error() != QLockFile::LockFailedError)
        return Start::First; // no lock can be made here: run without one
    if (handOver(message, error))
        return Start::HandedOver;
    return Start::Failed;
}

bool SingleInstance::handOver(const QString &message, QString &error) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    // Longer messages are cut to maxMessage bytes, so the receiver never rejects the length.
    const QByteArray bytes = message.toUtf8().left(maxMessage);
    char length[4];
    qToBigEndian(qint32(bytes.size()), length);
    if (socket.waitForConnected(5000)) {
        socket.write(length, 4);
        socket.write(bytes);
        QByteArray answer;
        // Waits until everything is written, then reads until a line end arrives. A timeout, or
        // any answer other than "OK\n", falls through to the error.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
        }
        while (!answer.contains('\n') && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        if (answer.startsWith("OK\n"))
            return true;
    }
    error = QStringLiteral("Brightfern mail is already running on the folder \"%1\" but does "
                           "not answer.")
                .arg(QDir::toNativeSeparators(m_folder));
    return false;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    // The lock is ours, so a socket of that name was left by a program
    // that is gone.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return; // handing over is then not possible; this program still runs
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // Called on every readyRead. The length is only peeked, so nothing is consumed until the whole
    // message has arrived.
    if (socket->bytesAvailable() < 4)
        return;
    char length[4];
    socket->peek(length, 4);
    const qint32 size = qFromBigEndian<qint32>(length);
    if (size < 0 || size > maxMessage) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(size))
        return;
    socket->read(4);
    const QString message = QString::fromUtf8(socket->read(size));
    socket->write("OK\n");
    socket->flush();
    socket->disconnectFromServer();
    emit received(message);
}

} // namespace bf
