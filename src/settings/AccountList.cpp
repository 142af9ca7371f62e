/*
 * Reads and writes the numbered account sections through Settings. count derives the number of
 * accounts from AccCount in the Accounts section, and read and write map each AccountRecord field
 * to a short key in section n. add and remove keep the numbering without gaps by rewriting
 * AccCount and shifting sections down. storedPassword unscrambles PW and turns a failure into an
 * Error that names the account.
 */
#include "AccountList.h"

#include "common/Error.h"
#include "settings/PasswordScrambling.h"
#include "settings/Settings.h"

#include <algorithm>

namespace bf
{

static const QString accountsSection()
{
    return QStringLiteral("Accounts");
}
static const QString countKey()
{
    return QStringLiteral("AccCount");
}

int AccountList::count() const
{
    // Accounts past the last account section in the file would be empty: a
    // damaged count (a million, say) must not fill the menus with empty
    // accounts nor make every loop over the accounts run through them.
    const int stored = m_settings.readInteger(accountsSection(), countKey(), 0);
    // A zero or negative stored count gives 0 without asking Settings about any section.
    return stored <= 0 ? 0 : m_settings.lastNumberedSection(stored);
}

AccountRecord AccountList::read(int n) const
{
    const QString s = sectionName(n);
    // Every text key missing from the section reads as an empty string.
    const QString none;
    AccountRecord a;
    a.realName = m_settings.readString(s, QStringLiteral("RealN"), none);
    a.email = m_settings.readString(s, QStringLiteral("EM"), none);
    a.userName = m_settings.readString(s, QStringLiteral("UserNa"), none);
    a.password = m_settings.readString(s, QStringLiteral("PW"), none);
    a.incomingServer = m_settings.readString(s, QStringLiteral("IS"), none);
    a.outgoingServer = m_settings.readString(s, QStringLiteral("OS"), none);
    a.incomingPort = m_settings.readString(s, QStringLiteral("IP"), none);
    a.outgoingPort = m_settings.readString(s, QStringLiteral("OP"), none);
    a.isPop = m_settings.readBool(s, QStringLiteral("IsPop"), true);
    a.isSsl = m_settings.readBool(s, QStringLiteral("IsSSL"), false);
    return a;
}

AccountRecord AccountList::readForEditor(int n) const
{
    AccountRecord a = read(n);
    const QString s = sectionName(n);
    // IP and OP are read again with defaults that depend on the protocol: an IMAP account with
    // neither key gets "143" for both, and a POP account gets "110" and "25".
    a.incomingPort = m_settings.readString(s, QStringLiteral("IP"),
                                           a.isPop ? QStringLiteral("110") : QStringLiteral("143"));
    a.outgoingPort = m_settings.readString(s, QStringLiteral("OP"),
                                           a.isPop ? QStringLiteral("25") : QStringLiteral("143"));
    return a;
}

QString AccountList::label(int n) const
{
    return read(n).label();
}

QStringList AccountList::labels() const
{
    QStringList list;
    const int n = count();
    // Accounts are numbered from 1, so the loop runs from 1 to n inclusive.
    for (int i = 1; i <= n; ++i)
        list.append(label(i));
    return list;
}

void AccountList::write(int n, const AccountRecord &a)
{
    const QString s = sectionName(n);
    m_settings.writeString(s, QStringLiteral("RealN"), a.realName);
    m_settings.writeString(s, QStringLiteral("EM"), a.email);
    m_settings.writeString(s, QStringLiteral("UserNa"), a.userName);
    m_settings.writeString(s, QStringLiteral("PW"), a.password);
    m_settings.writeString(s, QStringLiteral("IS"), a.incomingServer);
    m_settings.writeString(s, QStringLiteral("OS"), a.outgoingServer);
    m_settings.writeString(s, QStringLiteral("IP"), a.incomingPort);
    m_settings.writeString(s, QStringLiteral("OP"), a.outgoingPort);
    // All ten keys are written, which overwrites whatever section n held before.
    m_settings.writeBool(s, QStringLiteral("IsSSL"), a.isSsl);
    m_settings.writeBool(s, QStringLiteral("IsPop"), a.isPop);
}

int AccountList::add(const AccountRecord &account)
{
    // With 3 accounts the new account becomes number 4; AccCount is raised before its section is
    // written.
    const int n = count() + 1;
    m_settings.writeInteger(accountsSection(), countKey(), n);
    write(n, account);
    return n;
}

void AccountList::remove(int k)
{
    const int oldCount = count();
    m_settings.eraseSection(sectionName(k));
    const int newCount = std::max(0, oldCount - 1);
    m_settings.writeInteger(accountsSection(), countKey(), newCount);
    // When k lies beyond the old count there is nothing to shift. For example, with oldCount 2 and
    // k 5, newCount is 1, which is below 4, so the method returns.
    if (newCount < k - 1)
        return;
    // With 4 accounts, removing account 2 erases section 2, sets AccCount to 3, copies 3 to 2 and
    // 4 to 3, then erases section 4.
    for (int m = k + 1; m <= oldCount; ++m) {
        if (!m_settings.sectionExists(sectionName(m)))
            continue;
        // The copy is written before the original goes: a write that fails
        // half-way leaves the account in the file, never in neither place.
        const AccountRecord moved = read(m);
        write(m - 1, moved);
        m_settings.eraseSection(sectionName(m));
    }
}

QString AccountList::storedPassword(int n) const
{
    const AccountRecord a = read(n);
    const std::optional<QString> clear = unscramblePassword(a.password);
    // An empty optional means the stored value could not be unscrambled.
    if (!clear) {
        // A blank label gives "number n" in the message; otherwise the label appears in quotes.
        const QString name = a.label().trimmed().isEmpty()
                                 ? QStringLiteral("number %1").arg(n)
                                 : QStringLiteral("\"%1\"").arg(a.label());
        throw Error(QStringLiteral("The stored password of the account %1 is damaged and cannot "
                                   "be read. Delete the account and add it again under "
                                   "Edit->Options.")
                        .arg(name));
    }
    return *clear;
}

} // namespace bf
