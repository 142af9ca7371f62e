#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <thread>

class TestCertificate;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A loopback server that plays one fixed exchange with one client, in a
// thread of its own, so a protocol client can be tested on the exact wire:
//
//     ScriptedServer server;
//     server.script(R"(
//         S: +OK ready
//         C: USER alice
//         S: +OK
//     )");
//     server.start();
//     ... connect to 127.0.0.1:server.port() and talk ...
//     client.close();
//     QCOMPARE(server.finish(), QStringList());
//
// "S: text" sends text and CR LF, "C: text" requires the client's next line
// to be exactly text. After the last step the server reads on until the
// client closes; any line it gets then is a failure too. Nothing waits on
// time: the thread blocks on the socket (with a safety limit of 20 seconds
// that only a broken test reaches).
class ScriptedServer
{
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    // Adds the steps of a script text (blank lines and leading blanks ignored).
    ScriptedServer &script(const char *text);
    // Sends bytes exactly as given (no line end added).
    ScriptedServer &send(const QByteArray &bytes);
    ScriptedServer &sendLine(const QByteArray &line) { return send(line + "\r\n"); }
    // Requires the client's next line.
    ScriptedServer &expect(const QByteArray &line);
    // Closes the connection at this point of the script.
    ScriptedServer &hangUp();

    // TLS from the first byte with this certificate (kept by the caller).
    void useTls(const TestCertificate &certificate) { m_certificate = &certificate; }

    // Listens on 127.0.0.1 (on a free port unless one is given) and starts
    // playing.
    void start(quint16 port = 0);
    quint16 port() const { return m_port; }
    // Waits for the exchange to end (the client must have closed or the
    // script hung up) and returns what went wrong, empty when nothing.
    QStringList finish();
    // Every line the client sent, in order.
    QList<QByteArray> received() const;

private:
    enum class Kind { Send, Expect, HangUp };
    struct Step {
        Kind kind;
        QByteArray data;
    };

    void run();
    bool readLine(QByteArray &line);
    bool writeAll(const QByteArray &bytes);
    void failure(const QString &text);

    QList<Step> m_steps;
    const TestCertificate *m_certificate = nullptr;
    int m_listener = -1;
    int m_fd = -1;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    quint16 m_port = 0;
    QByteArray m_buffer;
    std::thread m_thread;
    mutable QMutex m_mutex;
    QStringList m_failures;
    QList<QByteArray> m_received;
};
