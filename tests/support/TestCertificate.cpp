/*
 * Makes a throw-away certificate authority and a server certificate signed by it, both with P-256
 * keys, in memory. makeCertificate() builds either one: with no issuer it signs the certificate
 * with its own key. The constructor writes only the authority, in PEM form, into the object's
 * temporary folder. The destructor frees all four OpenSSL objects, and fingerprint() hashes the
 * server certificate.
 */
#include "TestCertificate.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

// extensions holds "name=value" items joined by '|', each given to OpenSSL's config parser; an
// item it rejects throws.
static X509 *makeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer,
                             EVP_PKEY *issuerKey, const QByteArray &extensions, long serial)
{
    X509 *cert = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that can carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour in the past to two days ahead, enough for a test run.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // Without an issuer the issuer name is the certificate's own subject, which makes it
    // self-signed.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    for (const QByteArray &item : extensions.split('|')) {
        const qsizetype eq = item.indexOf('=');
        X509_EXTENSION *ext =
            X509V3_EXT_conf(nullptr, &ctx, item.left(eq).constData(), item.mid(eq + 1).constData());
        if (!ext)
            throw std::runtime_error("bad certificate extension " + item.toStdString());
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

TestCertificate::TestCertificate(const QString &subjectAltName)
{
    // The authority gets serial 1 and the server certificate serial 2.
    m_caKey = EVP_EC_gen("P-256");
    m_caCert =
        makeCertificate(m_caKey, "Brightfern Scripted CA", nullptr, nullptr,
                        "basicConstraints=critical,CA:TRUE|keyUsage=critical,keyCertSign", 1);
    m_key = EVP_EC_gen("P-256");
    m_cert = makeCertificate(m_key, "localhost", m_caCert, m_caKey,
                             "basicConstraints=CA:FALSE|extendedKeyUsage=serverAuth|"
                             "subjectAltName=" +
                                 subjectAltName.toLatin1(),
                             2);
    // m_dir is a member and so is built before this body runs; its folder therefore exists when
    // caFile() is written.
    BIO *out = BIO_new_file(QFile::encodeName(caFile()).constData(), "w");
    PEM_write_bio_X509(out, m_caCert);
    BIO_free(out);
}

TestCertificate::~TestCertificate()
{
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
    X509_free(m_caCert);
    EVP_PKEY_free(m_caKey);
}

QString TestCertificate::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(m_cert, EVP_sha256(), digest, &length);
    // Each byte becomes two upper-case hex digits joined by colons, e.g. bytes 0xab, 0xcd give
    // "AB:CD".
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex(':').toUpper());
}
