#pragma once

#include <QString>

namespace bf
{

class Settings;

// Where and how the composer sends for one account: the values of the
// account's section as the SMTP connection uses them.
struct SmtpAccount {
    QString host; // OS, or IS when OS is blank
    quint16 port = 25;
    bool useTls = false;    // IsSSL
    QString userName;       // UserNa
    QString storedPassword; // PW as stored (scrambled, plain or empty)

    // Account n of the settings file. With no accounts at all (AccCount 0)
    // nothing is read and the defaults stay.
    static SmtpAccount read(Settings &settings, int n);

    // The outgoing port of a port text: a whole number from 1 to 65535, else 25
    // (blank, "abc", "0").
    static quint16 portFrom(const QString &text);
};

} // namespace bf
