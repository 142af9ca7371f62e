#pragma once

#include <QDateTime>
#include <QString>

namespace bf
{

// A server's TLS certificate that could not be verified, as the user is asked
// about it: where it was met, why it failed and what it says of itself.
struct ServerCertificate {
    QString host;
    quint16 port = 0;
    QString reason;      // why verification failed ("self-signed certificate")
    QString fingerprint; // SHA-256, "AB:CD:..."
    QString subject;     // "CN=mail.example.org" (RFC 2253 form)
    QString issuer;
    QDateTime validFrom; // UTC; invalid when the certificate holds none
    QDateTime validUntil;

    // The question put to the user: host, port, reason, subject, issuer,
    // validity dates and fingerprint, and that a Yes is remembered for this
    // server and port.
    QString question() const
    {
        const auto date = [](const QDateTime &d) {
            return d.isValid() ? d.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"))
                               : QStringLiteral("(not given)");
        };
        return QStringLiteral("The certificate of %1 (port %2) could not be verified: %3.\n\n"
                              "Issued to: %4\n"
                              "Issued by: %5\n"
                              "Valid from: %6\n"
                              "Valid until: %7\n"
                              "SHA-256 fingerprint:\n%8\n\n"
                              "Trust this certificate and connect anyway? Yes is remembered for "
                              "this server and port: later connections to %1 on port %2 accept "
                              "this certificate without asking.")
            .arg(host, QString::number(port), reason, subject, issuer, date(validFrom),
                 date(validUntil), fingerprint);
    }
};

} // namespace bf
