// bfmail-tool contacts DIR list|import FILE.vcf|export FILE.vcf: the address
// book of a store, as a tab-separated list or to and from vCard files.
//
//   list     one line per entry: ID, Name, Email, URL, Address, Phone, Fax and
//            Other info, separated by tabs; a backslash, tab, CR or LF inside
//            a field is written as \\, \t, \r or \n.
//   import   adds every card of a vCard 3.0 or 4.0 file as a new entry; a
//            card equal to an entry already stored is not added again. Cards
//            that cannot be read are reported with their line number and
//            skipped (exit status 1); nothing already stored is changed.
//   export   writes every entry as a card (--vcard 3.0, the default, or 4.0).
#include "addressbook/AddressBook.h"
#include "addressbook/VCard.h"
#include "common/Error.h"
#include "store/Database.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

using namespace bf;

namespace
{

QString listField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

int list(TDataForm &data)
{
    QString out;
    const QChar tab = QLatin1Char('\t');
    for (const AddressBookEntry &e : AddressBook(data).entries()) {
        out += QString::number(e.id) + tab + listField(e.name) + tab + listField(e.email) + tab +
               listField(e.url) + tab + listField(e.adress) + tab + listField(e.phone) + tab +
               listField(e.fax) + tab + listField(e.other) + QLatin1Char('\n');
    }
    tool::writeOut(out);
    return 0;
}

int import(TDataForm &data, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read \"%1\": %2.").arg(path, f.errorString()));
    const VCard::ReadResult read = VCard::read(f.readAll());
    for (const VCard::Problem &p : read.problems)
        tool::writeErr(
            QStringLiteral("%1:%2: %3; the card is skipped.").arg(path).arg(p.line).arg(p.reason));

    // The seven fields of an entry as one text, to find cards already stored.
    auto key = [](const AddressBookEntry &e) {
        return QStringList{e.name, e.email, e.url, e.adress, e.phone, e.fax, e.other}.join(
            QChar(0x1f));
    };
    AddressBook book(data);
    QSet<QString> stored;
    for (const AddressBookEntry &e : book.entries())
        stored.insert(key(e));
    int added = 0;
    int known = 0;
    {
        // All or nothing: a failed write leaves the address book as it was.
        Transaction t(data.database());
        for (const AddressBookEntry &e : read.entries) {
            if (stored.contains(key(e))) {
                ++known;
                continue;
            }
            book.add(e);
            stored.insert(key(e));
            ++added;
        }
        t.commit();
    }
    data.sync();
    QString summary = QStringLiteral("%1 added").arg(added);
    if (known)
        summary += QStringLiteral(", %1 already in the address book").arg(known);
    if (!read.problems.isEmpty())
        summary += QStringLiteral(", %1 skipped").arg(read.problems.size());
    tool::writeOut(summary + QLatin1Char('\n'));
    return read.problems.isEmpty() ? 0 : 1;
}

int exportCards(TDataForm &data, const QString &path, VCard::Version version)
{
    const QByteArray bytes = VCard::write(AddressBook(data).entries(), version);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write \"%1\": %2.").arg(path, f.errorString()));
    return 0;
}

int contactsCommand(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption vcard(QStringLiteral("vcard"),
                                   QStringLiteral("vCard version written by export: 3.0 or 4.0."),
                                   QStringLiteral("version"), QStringLiteral("3.0"));
    parser.addOption(vcard);
    if (!parser.parse(QStringList{QStringLiteral("contacts")} + args)) {
        tool::writeErr(parser.errorText());
        return tool::usageError(QStringLiteral("contacts"));
    }
    const QStringList pos = parser.positionalArguments();
    if (pos.size() < 2)
        return tool::usageError(QStringLiteral("contacts"));
    const QString &folder = pos[0];
    const QString &action = pos[1];
    const bool needsFile = action == QLatin1String("import") || action == QLatin1String("export");
    if (!(action == QLatin1String("list") && pos.size() == 2) && !(needsFile && pos.size() == 3))
        return tool::usageError(QStringLiteral("contacts"));
    const QString version = parser.value(vcard);
    if (version != QLatin1String("3.0") && version != QLatin1String("4.0")) {
        tool::writeErr(QStringLiteral("bfmail-tool contacts: --vcard must be 3.0 or 4.0"));
        return 2;
    }
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(folder));
    TDataForm data(folder);
    if (action == QLatin1String("list"))
        return list(data);
    if (action == QLatin1String("import"))
        return import(data, pos[2]);
    return exportCards(data, pos[2],
                       version == QLatin1String("4.0") ? VCard::Version::V4 : VCard::Version::V3);
}

} // namespace

BF_TOOL_COMMAND("contacts",
                "DIR list | DIR import FILE.vcf | DIR export FILE.vcf [--vcard 3.0|4.0]",
                contactsCommand);
