#include "Imap4Client.h"

#include "common/Error.h"
#include "protocols/LineConnection.h"

namespace bf
{

using namespace ImapResponse;

// The server's text of a refusal, as the message of the error it raises.
static QString serverText(const StatusLine &reply)
{
    return reply.text.isEmpty() ? QStringLiteral("The server refused the command.")
                                : QString::fromUtf8(reply.text);
}

QString Imap4Client::stateName(State state)
{
    switch (state) {
    case State::NonAuthenticated:
        return QStringLiteral("Non Authenticated");
    case State::Authenticated:
        return QStringLiteral("Authenticated");
    case State::Selected:
        return QStringLiteral("Selected");
    }
    return QString();
}

bool Imap4Client::isConnected() const
{
    return m_connection.isOpen();
}

void Imap4Client::requireState(std::initializer_list<State> allowed) const
{
    for (State s : allowed)
        if (s == m_state)
            return;
    throw Error(QStringLiteral("Unable to execute command, wrong connection state;"
                               "Current connection state: %1.")
                    .arg(stateName(m_state)));
}

QByteArray Imap4Client::nextTag()
{
    return "C" + QByteArray::number(++m_tagCounter);
}

template <typename Work> auto Imap4Client::guarded(Work work) -> decltype(work())
{
    try {
        return work();
    } catch (const Error &) {
        if (!m_connection.isOpen())
            m_state = State::NonAuthenticated;
        throw;
    }
}

QByteArray Imap4Client::readLine()
{
    try {
        return m_connection.readLine();
    } catch (const Error &) {
        m_connection.close();
        m_state = State::NonAuthenticated;
        throw;
    }
}

Fetch Imap4Client::readResponse(const QByteArray &firstLine)
{
    // A literal's bytes are read by their announced count (RFC 3501 section
    // 4.3), so nothing inside one - not even a line ")" or a tagged-looking
    // line - is mistaken for the response's structure.
    Fetch response;
    response.lines.append(firstLine);
    while (const auto size = literalSize(response.lines.last())) {
        try {
            if (*size > m_messageLimit) {
                // Larger than anything we keep: read past it, keep nothing.
                m_connection.skipBytes(*size);
                response.literals.append(QByteArray());
                response.tooLarge = true;
            } else {
                response.literals.append(m_connection.readBytes(*size));
            }
        } catch (const Error &) {
            m_connection.close();
            m_state = State::NonAuthenticated;
            throw;
        }
        response.lines.append(readLine());
    }
    return response;
}

void Imap4Client::waitForContinuation(const QByteArray &tag)
{
    // RFC 3501 section 7.5: "+" asks for the literal; a tagged reply here
    // means the server refused the command.
    for (;;) {
        const QByteArray line = readLine();
        if (line.startsWith('+'))
            return;
        if (isTagged(line, tag)) {
            throw Error(serverText(parseTagged(line, tag)));
        }
        readResponse(line);
    }
}

void Imap4Client::sendCommand(const QByteArray &tag, const QByteArray &command,
                              const QList<Argument> &arguments)
{
    QByteArray pending = tag + ' ' + command;
    for (const Argument &argument : arguments) {
        pending += ' ';
        if (!argument.literal) {
            pending += argument.text;
            continue;
        }
        m_connection.writeLine(pending + '{' + QByteArray::number(argument.text.size()) + '}');
        waitForContinuation(tag);
        pending = argument.text;
    }
    m_connection.writeLine(pending);
}

StatusLine Imap4Client::readToTagged(const QByteArray &tag,
                                     const std::function<void(const Fetch &)> &untagged)
{
    for (;;) {
        const QByteArray line = readLine();
        if (isTagged(line, tag)) {
            const StatusLine reply = parseTagged(line, tag);
            noteCapabilities(capabilityCode(reply.text));
            return reply;
        }
        noteCapabilities(capabilityResponse(line));
        const Fetch response = readResponse(line);
        if (untagged)
            untagged(response);
    }
}

void Imap4Client::noteCapabilities(const std::optional<QByteArrayList> &list)
{
    if (!list)
        return;
    m_capabilities = *list;
    m_capabilitiesKnown = true;
}

bool Imap4Client::hasCapability(const QByteArray &name)
{
    if (!m_capabilitiesKnown) {
        // CAPABILITY, RFC 3501 section 6.1.1: "* CAPABILITY ..." comes
        // before the tagged reply; readToTagged notes it.
        guarded([this] {
            run("CAPABILITY", {}, nullptr);
            return 0;
        });
        m_capabilitiesKnown = true; // a server that tells none offers none
    }
    return m_capabilities.contains(name.toUpper());
}

void Imap4Client::run(const QByteArray &command, const QList<Argument> &arguments,
                      const std::function<void(const Fetch &)> &untagged)
{
    const QByteArray tag = nextTag();
    sendCommand(tag, command, arguments);
    const StatusLine reply = readToTagged(tag, untagged);
    if (reply.status != Status::Ok)
        throw Error(serverText(reply));
}

void Imap4Client::connectAndLogin(const QString &host, quint16 port, bool tls, const QString &user,
                                  const QString &password)
{
    m_state = State::NonAuthenticated;
    m_early.clear();
    m_earlyTagged.clear();
    m_earlyTooLarge.clear();
    m_capabilities.clear();
    m_capabilitiesKnown = false;
    m_connection.open(host, port, tls);
    try {
        // Greeting, RFC 3501 section 7.1: OK goes on with LOGIN, PREAUTH is
        // already authenticated; NO, BAD and BYE refuse the connection.
        const QByteArray line = readLine();
        if (m_connected)
            m_connected();
        const StatusLine greeting = parseGreeting(line);
        noteCapabilities(capabilityCode(greeting.text));
        m_tagCounter = 0;
        if (greeting.status == Status::Preauth) {
            m_state = State::Authenticated;
            return;
        }
        if (greeting.status != Status::Ok)
            throw Error(serverText(greeting));
        // LOGIN, RFC 3501 section 6.2.3. The capabilities may change with
        // it: only those its reply tells (or a later CAPABILITY) count.
        m_capabilities.clear();
        m_capabilitiesKnown = false;
        run("LOGIN", {argument(user.toUtf8()), argument(password.toUtf8())}, nullptr);
        m_state = State::Authenticated;
    } catch (...) {
        m_connection.close();
        m_state = State::NonAuthenticated;
        throw;
    }
}

int Imap4Client::selectInbox()
{
    requireState({State::Authenticated, State::Selected});
    return guarded([this] {
        // SELECT, RFC 3501 section 6.3.1; the count comes in "* n EXISTS".
        int count = 0;
        // A failed SELECT leaves no mailbox selected (section 6.3.1).
        m_state = State::Authenticated;
        run("SELECT \"INBOX\"", {}, [&count](const Fetch &response) {
            if (const auto exists = existsCount(response.lines.first()))
                count = *exists;
        });
        m_state = State::Selected;
        return count;
    });
}

FetchedMessage Imap4Client::fetch(int n, const QByteArray &item, bool headerOnly)
{
    // FETCH, RFC 3501 section 6.4.5.
    const QByteArray tag = nextTag();
    sendCommand(tag, "FETCH " + QByteArray::number(n) + " (" + item + ")", {});
    return readFetch(tag, n, item, headerOnly);
}

FetchedMessage Imap4Client::readFetch(const QByteArray &tag, int n, const QByteArray &item,
                                      bool headerOnly)
{
    // The reply is "* n FETCH (...)" with the item's value among its data
    // items (section 7.4.2). The server may put other items (FLAGS, UID)
    // first and may send unrelated untagged responses in between.
    std::optional<FetchedMessage> message;
    QString problem;
    bool tooLarge = false;
    for (;;) {
        const QByteArray line = m_earlyTagged.contains(tag) ? m_earlyTagged.take(tag) : readLine();
        if (!isTagged(line, tag)) {
            // A pipelined command after this one may be answered first
            // (RFC 3501 section 5.5): its tagged reply is kept for its turn.
            const QByteArray other = tagOf(line);
            if (!other.isEmpty()) {
                m_earlyTagged.insert(other, line);
                continue;
            }
        }
        if (isTagged(line, tag)) {
            const StatusLine reply = parseTagged(line, tag);
            if (reply.status != Status::Ok)
                throw Error(serverText(reply));
            const QPair<int, QByteArray> key{n, item.toUpper()};
            if (!message && !tooLarge) {
                const auto early = m_early.constFind(key);
                if (early != m_early.constEnd()) {
                    message = *early;
                    if (headerOnly)
                        message->body.clear();
                }
                tooLarge = m_earlyTooLarge.contains(key);
            }
            m_early.remove(key);
            m_earlyTooLarge.remove(key);
            if (tooLarge)
                throw MessageTooLarge(QStringLiteral("The message is larger than %1.")
                                          .arg(FetchedMessage::sizeText(m_messageLimit)));
            if (!message)
                throw Error(problem.isEmpty()
                                ? QStringLiteral("The server sent no %1 for message %2.")
                                      .arg(QString::fromLatin1(item), QString::number(n))
                                : problem);
            // NIL, an empty string or an empty literal: the message was
            // expunged by another session while this one could not yet be
            // told (RFC 3501 section 7.4.1 forbids EXPUNGE during a FETCH).
            if (message->header.isEmpty() && message->body.isEmpty())
                throw MessageGone(
                    QStringLiteral("The server no longer has message %1; another program may "
                                   "have deleted it.")
                        .arg(n));
            return *message;
        }
        const std::optional<int> number = fetchNumber(line);
        if (number != n) {
            const Fetch response = readResponse(line);
            // With commands pipelined, a server may send the data of the
            // fetches after this one before this one's tagged reply: it is
            // kept for them.
            if (number)
                keepEarly(*number, response);
            continue;
        }
        if (line.toUpper().endsWith(" (" + item)) {
            // No literal: the data follows line by line up to a line ")".
            message = readLineData(headerOnly);
            tooLarge = !message;
            continue;
        }
        Fetch response = readResponse(line);
        try {
            if (auto value = fetchItem(response, item)) {
                if (response.tooLarge) {
                    tooLarge = true;
                    message.reset();
                    continue;
                }
                // The value is the literal itself: once the response lets go
                // of it, the message is split where it lies.
                response = Fetch();
                message = FetchedMessage::split(std::move(*value));
                if (headerOnly)
                    message->body.clear();
            }
        } catch (const Error &e) {
            // Read on to the tagged reply, so the next command stays in step.
            problem = e.message();
        }
    }
}

std::optional<FetchedMessage> Imap4Client::readLineData(bool headerOnly)
{
    // Lines of any length while the whole stays within the message limit;
    // past it, the lines are only looked at for the ")".
    FetchedMessage lines;
    bool inHeader = true;
    bool tooLarge = false;
    qint64 total = 0;
    for (;;) {
        const qint64 room = tooLarge ? 1 : qMax<qint64>(1, m_messageLimit - total);
        std::optional<QByteArray> data;
        try {
            data = m_connection.readDataLine(room);
        } catch (const Error &) {
            m_connection.close();
            m_state = State::NonAuthenticated;
            throw;
        }
        if (!data) {
            tooLarge = true;
            continue;
        }
        if (*data == ")")
            break;
        if (tooLarge)
            continue;
        total += data->size() + 2;
        if (total > m_messageLimit) {
            tooLarge = true;
            continue;
        }
        if (inHeader && data->isEmpty()) {
            if (!headerOnly)
                inHeader = false;
            continue;
        }
        (inHeader ? lines.header : lines.body) += *data + "\r\n";
    }
    if (tooLarge)
        return std::nullopt;
    return lines;
}

QByteArray Imap4Client::fetchHeader(int n)
{
    requireState({State::Selected});
    return guarded([&] { return fetch(n, "RFC822.HEADER", true).header; });
}

FetchedMessage Imap4Client::fetchMessage(int n)
{
    requireState({State::Selected});
    return guarded([&] { return fetch(n, "RFC822", false); });
}

QByteArray Imap4Client::tagOf(const QByteArray &line)
{
    // Our tags are "C" and a number.
    if (line.size() < 3 || (line.at(0) != 'C' && line.at(0) != 'c'))
        return QByteArray();
    qsizetype i = 1;
    while (i < line.size() && line.at(i) >= '0' && line.at(i) <= '9')
        ++i;
    if (i == 1 || i >= line.size() || line.at(i) != ' ')
        return QByteArray();
    return "C" + line.mid(1, i - 1);
}

void Imap4Client::keepEarly(int n, const Fetch &response)
{
    for (const QByteArray &item : {QByteArray("RFC822.HEADER"), QByteArray("RFC822")}) {
        try {
            if (const auto value = fetchItem(response, item)) {
                if (response.tooLarge)
                    m_earlyTooLarge.insert({n, item});
                else
                    m_early.insert({n, item}, FetchedMessage::split(*value));
            }
        } catch (const Error &) {
            // Not a reply this client reads; the fetch it belongs to fails
            // in its own turn.
        }
    }
}

QByteArray Imap4Client::sendFetch(int n, bool headerOnly)
{
    requireState({State::Selected});
    return guarded([&] {
        const QByteArray tag = nextTag();
        const QByteArray item = headerOnly ? " (RFC822.HEADER)" : " (RFC822)";
        sendCommand(tag, "FETCH " + QByteArray::number(n) + item, {});
        return tag;
    });
}

FetchedMessage Imap4Client::readFetched(const QByteArray &tag, int n, bool headerOnly)
{
    return guarded([&] {
        const QByteArray item = headerOnly ? "RFC822.HEADER" : "RFC822";
        return readFetch(tag, n, item, headerOnly);
    });
}

void Imap4Client::markDeleted(const QList<int> &numbers)
{
    requireState({State::Selected});
    if (numbers.isEmpty())
        return;
    // STORE, RFC 3501 section 6.4.6; .SILENT asks for no FETCH replies.
    QByteArrayList set;
    for (int n : numbers)
        set.append(QByteArray::number(n));
    guarded([&] {
        run("STORE " + set.join(',') + " +FLAGS.SILENT (\\Deleted)", {}, nullptr);
        return 0;
    });
}

void Imap4Client::expunge(const QList<int> &numbers)
{
    requireState({State::Selected});
    if (numbers.isEmpty())
        return;
    QByteArrayList set;
    for (int n : numbers)
        set.append(QByteArray::number(n));
    guarded([&] {
        if (!hasCapability("UIDPLUS")) {
            // EXPUNGE, RFC 3501 section 6.4.3.
            run("EXPUNGE", {}, nullptr);
            return 0;
        }
        // The UIDs of exactly our messages (FETCH, RFC 3501 section 6.4.5).
        // No EXPUNGE may come during a FETCH (section 7.4.1), so the numbers
        // still name the messages that were flagged.
        QByteArrayList uids;
        run("FETCH " + set.join(',') + " (UID)", {}, [&](const Fetch &response) {
            const std::optional<int> n = fetchNumber(response.lines.first());
            if (!n || !numbers.contains(*n))
                return;
            try {
                if (const auto uid = fetchItem(response, "UID")) {
                    bool ok = false;
                    const uint value = uid->toUInt(&ok);
                    if (ok && value > 0 && !uids.contains(*uid))
                        uids.append(*uid);
                }
            } catch (const Error &) {
                // Not a response we can read: that message is left alone.
            }
        });
        // UID EXPUNGE, RFC 4315 section 2.1.
        if (!uids.isEmpty())
            run("UID EXPUNGE " + uids.join(','), {}, nullptr);
        return 0;
    });
}

void Imap4Client::logout()
{
    // LOGOUT, RFC 3501 section 6.1.3: "* BYE", then the tagged reply. The
    // connection ends either way.
    if (!m_connection.isOpen()) {
        m_state = State::NonAuthenticated;
        return;
    }
    std::optional<Error> failure;
    try {
        run("LOGOUT", {}, nullptr);
    } catch (const Error &e) {
        failure = e;
    }
    m_connection.close();
    m_state = State::NonAuthenticated;
    if (failure)
        throw *failure;
}

} // namespace bf
