#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A throw-away CA and a server certificate signed by it, made in memory for
// the scripted TLS servers. caFile() is a PEM file to point SSL_CERT_FILE at.
class TestCertificate
{
public:
    // subjectAltName is OpenSSL's text form, e.g. "DNS:localhost,IP:127.0.0.1".
    explicit TestCertificate(
        const QString &subjectAltName = QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    ~TestCertificate();
    TestCertificate(const TestCertificate &) = delete;
    TestCertificate &operator=(const TestCertificate &) = delete;

    X509 *certificate() const { return m_cert; }
    EVP_PKEY *key() const { return m_key; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    // SHA-256 of the server certificate, "AB:CD:..." as the client shows it.
    QString fingerprint() const;

private:
    QTemporaryDir m_dir;
    EVP_PKEY *m_caKey = nullptr;
    X509 *m_caCert = nullptr;
    EVP_PKEY *m_key = nullptr;
    X509 *m_cert = nullptr;
};
