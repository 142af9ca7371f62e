// bfmail-tool contacts: list, import and export, run as a user runs them.
#include "ToolRun.h"
#include "addressbook/AddressBook.h"
#include "store/TDataForm.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace bf;

namespace
{


// Turns a brace list of strings into the QStringList that tool() takes.
QStringList args(std::initializer_list<QString> list)
{
    return QStringList(list);
}

} // namespace

class TstContacts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without the program to run, every test here is skipped.
        if (qEnvironmentVariableIsEmpty("BF_TOOL"))
            QSKIP("BF_TOOL is not set");
    }

    void exportImportRoundTrip_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("3.0") << "3.0";
        QTest::newRow("4.0") << "4.0";
    }
    void exportImportRoundTrip()
    {
        QFETCH(QString, version);
        QTemporaryDir from, to;
        AddressBookEntry e;
        // A name outside ASCII, and commas, a tab, a semicolon and a backslash in the other
        // fields, check that export and import bring these back unchanged.
        e.name = QStringLiteral("\u00c9lodie Fran\u00e7ois");
        e.email = QStringLiteral("elodie@example.org");
        e.url = QStringLiteral("https://example.org/a,b");
        e.adress = QStringLiteral("3 rue de la Paix, Paris");
        e.phone = QStringLiteral("+33 1 00");
        e.fax = QStringLiteral("+33 1 01");
        e.other = QStringLiteral("Tab\there; back\\slash");
        {
            // The inner block ends before the tool runs, so the store is closed when the tool
            // opens it.
            TDataForm data(from.path());
            AddressBook(data).add(e);
        }
        const QString file = from.filePath(QStringLiteral("out.vcf"));
        Run r = tool(args({QStringLiteral("contacts"), from.path(), QStringLiteral("export"), file,
                           QStringLiteral("--vcard"), version}));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        {
            // Only creates an empty store, since the tool refuses a folder without one (see
            // usage()).
            TDataForm data(to.path());
        }
        r = tool(args({QStringLiteral("contacts"), to.path(), QStringLiteral("import"), file}));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("1 added\n"));
        QCOMPARE(r.code, 0);
        r = tool(args({QStringLiteral("contacts"), to.path(), QStringLiteral("list")}));
        // list prints one tab-separated line per entry, id first, with a tab shown as \t and a
        // backslash doubled.
        QCOMPARE(r.out,
                 QStringLiteral(
                     "1\t\u00c9lodie Fran\u00e7ois\telodie@example.org\thttps://example.org/a,b\t"
                     "3 rue de la Paix, Paris\t+33 1 00\t+33 1 01\tTab\\there; back\\\\slash\n"));
        // Importing the same file again adds nothing.
        r = tool(args({QStringLiteral("contacts"), to.path(), QStringLiteral("import"), file}));
        QCOMPARE(r.out, QStringLiteral("0 added, 1 already in the address book\n"));
    }

    void malformedCardsAreReportedAndSkipped()
    {
        QTemporaryDir dir;
        qint64 old = 0;
        {
            TDataForm data(dir.path());
            AddressBookEntry e;
            e.name = QStringLiteral("Stored");
            // Keeps the id of the existing entry, to check that the import leaves it in place.
            old = AddressBook(data).add(e);
        }
        const QString file = dir.filePath(QStringLiteral("in.vcf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Stored Too\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad\r\nno colon here\r\nEND:VCARD\r\n");
        f.close();
        const Run r =
            tool(args({QStringLiteral("contacts"), dir.path(), QStringLiteral("import"), file}));
        // Exit code 1 reports the skipped card, yet the valid card is still added.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
                 QStringLiteral("%1:5: line 8 is not a vCard property; the card is skipped.\n")
                     .arg(file));
        QCOMPARE(r.out, QStringLiteral("1 added, 1 skipped\n"));
        TDataForm data(dir.path());
        const QList<AddressBookEntry> all = AddressBook(data).entries();
        QCOMPARE(all.size(), 2);
        // The stored entry keeps its id and comes before the imported one.
        QCOMPARE(all[0].id, old);
        QCOMPARE(all[0].name, QStringLiteral("Stored"));
        QCOMPARE(all[1].name, QStringLiteral("Stored Too"));
    }

    void usage()
    {
        QTemporaryDir dir;
        // A missing or unknown action gives exit code 2; a valid action on a folder without a
        // store gives 1 and a message.
        QCOMPARE(tool(args({QStringLiteral("contacts"), dir.path()})).code, 2);
        QCOMPARE(
            tool(args({QStringLiteral("contacts"), dir.path(), QStringLiteral("frobnicate")})).code,
            2);
        const Run r = tool(args({QStringLiteral("contacts"), dir.path(), QStringLiteral("list")}));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("There is no message store in \"%1\".\n").arg(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TstContacts)
#include "tst_contacts.moc"
