#pragma once

#include <QString>

#include <optional>

namespace bf
{

// The rules behind the account fields of the Options dialog: the checks made
// before an account is added, the servers filled in from the e-mail address,
// and the port fields' check. They work on plain texts so that the window
// only moves texts in and out.
class AccountRules
{
public:
    // The texts of the Accounts page that the fill-in may change.
    struct Fields {
        QString email;
        QString userName;
        QString incomingServer;
        QString outgoingServer;
        QString incomingPort;
        QString outgoingPort;
        bool useSsl = false;

        bool operator==(const Fields &) const = default;
    };

    enum class Port { Incoming, Outgoing };

    // The refusal shown before adding an account with this address, or an
    // empty text when the address may be added. Only a blank address and one
    // without "@" are refused.
    static QString addressRefusal(const QString &email);

    // Fills in the servers (and for the known providers the ports, the SSL
    // box and the user name) from the e-mail address, as done when the focus
    // leaves the address field. Returns the fields after the rules.
    //
    // Known providers are recognised by their domain ("@" included) anywhere
    // in the lower-cased address and act only while both server fields are
    // empty. Any other address with a non-blank domain gets "pop." and "smtp."
    // in front of its domain while both server fields are empty, and an empty
    // user name becomes the part before the first "@".
    static Fields fillIn(const Fields &fields);

    // The port a field is set back to: 110 and 25 for POP3, 143 for both
    // fields with IMAP4.
    static QString defaultPort(Port port, bool isPop);

    // True when the text is a whole decimal number (an optional sign, then
    // digits, within the range of an int). There is no range check for ports.
    static bool isWholeNumber(const QString &text);

    // The message shown when a port field holds something that is not a
    // whole number, or std::nullopt when the text is accepted.
    static std::optional<QString> portRefusal(Port port, const QString &text);
};

} // namespace bf
