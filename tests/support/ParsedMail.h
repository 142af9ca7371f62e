#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A message parsed by GMime, for checking what our writers put on the wire
// against an independent MIME reader.
class ParsedMail
{
public:
    struct Attachment {
        QString fileName;
        QByteArray bytes;
    };
    struct Address {
        QString name;
        QString address;
    };

    // Parses a whole message (header, empty line, body); lines may end in CR LF.
    explicit ParsedMail(const QByteArray &message);
    ~ParsedMail();
    ParsedMail(const ParsedMail &) = delete;
    ParsedMail &operator=(const ParsedMail &) = delete;

    bool isValid() const { return m_message != nullptr; }
    QString subject() const;
    QList<Address> from() const;
    QList<Address> to() const;
    QList<Address> cc() const;
    QString header(const char *name) const; // decoded text of the first such header
    // The text of the first text/plain part (or of the single-part body),
    // converted from its charset, with line ends as they came.
    QString text() const;
    QList<Attachment> attachments() const;

    // RFC 2047 decoding of one header value.
    static QString decodeHeaderText(const QByteArray &value);

private:
    struct _GMimeMessage *m_message = nullptr;
};
