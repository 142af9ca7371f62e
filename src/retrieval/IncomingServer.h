#pragma once

#include "protocols/FetchedMessage.h"

#include <QString>

namespace bf
{

// Where and how an account fetches its mail: what a check-mail run needs of
// the account (its IsPop, IS, IP, IsSSL, UserNa and the connection password).
struct IncomingServer {
    bool isPop = true;
    QString host;
    quint16 port = 110;
    bool tls = false;
    QString user;
    QString password;
    // How long connecting and the server's greeting may take (milliseconds);
    // replies after the greeting are waited for without limit.
    int connectTimeout = defaultConnectTimeout;
    // The largest message taken; a larger one is skipped and left on the
    // server.
    qint64 messageLimit = FetchedMessage::maxSize;

    static constexpr int defaultConnectTimeout = 30000;

    // The port of an account's IP text: the number when the text, trimmed,
    // is one (1 to 65535); 110 for POP3 and 143 for IMAP4 when it is empty
    // or not a number.
    static quint16 portFrom(const QString &text, bool isPop);
};

} // namespace bf
