#pragma once

#include <QString>

namespace bf
{

// One mail account as it is kept in its numbered section of the settings file.
// Every text is kept exactly as the user typed it; `password` holds the stored
// (scrambled or hand-written plain) form of the password, never the clear text.
struct AccountRecord {
    QString realName;       // RealN
    QString email;          // EM
    QString userName;       // UserNa
    QString password;       // PW, scrambled; empty means "ask at every connection"
    QString incomingServer; // IS
    QString outgoingServer; // OS
    QString incomingPort;   // IP, decimal text
    QString outgoingPort;   // OP, decimal text
    bool isPop = true;      // IsPop: POP3 when true, IMAP4 otherwise
    bool isSsl = false;     // IsSSL

    // "Pop" or "Imap", as the account list shows the server type.
    QString serverTypeText() const
    {
        return isPop ? QStringLiteral("Pop") : QStringLiteral("Imap");
    }

    // The port to connect to for incoming mail: the stored text when it is a
    // decimal number, otherwise 110 for POP3 and 143 for IMAP4.
    int incomingPortNumber() const;

    // How an account is offered for choice: `Name <address>` when the display
    // name is not blank, otherwise the bare address.
    QString label() const;

    bool operator==(const AccountRecord &) const = default;
};

} // namespace bf
