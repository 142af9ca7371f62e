#pragma once

#include "settings/AccountRecord.h"

#include <QString>
#include <QStringList>

namespace bf
{

class Settings;

// The mail accounts of the settings file. Accounts are numbered 1 to AccCount
// (section Accounts) without gaps; account n lives in the section named n in
// decimal. The number is the account's identity everywhere, so deleting an
// account moves every later one down by one.
//
// Every change is written at once; a refused write throws the settings
// object's bf::Error and leaves what was written before it.
class AccountList
{
public:
    explicit AccountList(Settings &settings) : m_settings(settings) {}

    static QString sectionName(int n) { return QString::number(n); }

    // AccCount; never below 0.
    int count() const;

    // Account n with the connection-time defaults: IsPop true, IsSSL false,
    // every text empty.
    AccountRecord read(int n) const;
    // Account n as the account editor shows it: as read(), but a missing IP
    // is "110" (POP3) or "143" (IMAP4) and a missing OP "25" or "143".
    AccountRecord readForEditor(int n) const;

    // The label of account n (see AccountRecord::label) and all labels in
    // account order.
    QString label(int n) const;
    QStringList labels() const;

    // Writes all ten keys of section n.
    void write(int n, const AccountRecord &account);

    // Appends an account: AccCount goes up by one, then the new section is
    // written. Returns the new account's number.
    int add(const AccountRecord &account);

    // Deletes account k: its section is erased, AccCount goes down by one (not
    // below 0) and the accounts after k move down by one, all ten keys each.
    // A missing section on the way is skipped and leaves a gap below it.
    void remove(int k);

    // The clear text of account n's stored password: a plain stored value as
    // it is, a scrambled one unscrambled. Throws bf::Error naming the account
    // when the stored value cannot be unscrambled.
    QString storedPassword(int n) const;

private:
    Settings &m_settings;
};

} // namespace bf
