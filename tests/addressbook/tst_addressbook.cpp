// The address book's store access, its display text and the recipients
// field's splitting and joining.
#include "addressbook/AddressBook.h"
#include "addressbook/RecipientField.h"
#include "store/TDataForm.h"

#include <QTemporaryDir>
#include <QTest>

using namespace bf;

// Builds a QStringList from UTF-8 literals so that expected rows can be written as brace lists; an
// empty brace list gives an empty list.
static QStringList list(std::initializer_list<const char *> items)
{
    QStringList l;
    for (const char *i : items)
        l.append(QString::fromUtf8(i));
    return l;
}

class TstAddressBook : public QObject
{
    Q_OBJECT
private slots:
    // The rows pin down the rule: name and address join as "name <email>". A name of only
    // whitespace gives the bare address. An empty address still gets "<>". A non-blank name is
    // kept untrimmed, so " Ann " puts two spaces before "<". Both empty give empty text.
    void displayText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << "Ann Lee"
                              << "ann@x.org"
                              << "Ann Lee <ann@x.org>";
        QTest::newRow("blank name") << "  \t"
                                    << "ann@x.org"
                                    << "ann@x.org";
        QTest::newRow("no address") << "Ann"
                                    << ""
                                    << "Ann <>";
        QTest::newRow("name kept untrimmed") << " Ann "
                                             << "a@x"
                                             << " Ann  <a@x>";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void displayText()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, shown);
        QCOMPARE(AddressBookEntry::displayText(name, email), shown);
    }

    // Pieces are cut at commas and trimmed. Empty pieces and pieces without "@" are dropped, so
    // "Ann, Bob" gives nothing, and a field with no comma is still one trimmed piece.
    void split_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("one address, no comma") << " Ann <ann@x.org> " << list({"Ann <ann@x.org>"});
        QTest::newRow("no @ at all") << "Ann, Bob" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("commas, bare name dropped")
            << "a@x.org, Bob ,  c@y.org ,," << list({"a@x.org", "c@y.org"});
        QTest::newRow("one address and a comma") << "a@x.org," << list({"a@x.org"});
    }
    void split()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, addresses);
        QCOMPARE(RecipientField::split(field), addresses);
    }

    // Addresses are joined by a bare comma with no space, and an empty list gives empty text.
    void join()
    {
        QCOMPARE(RecipientField::join({}), QString());
        QCOMPARE(RecipientField::join({QStringLiteral("a@x"), QStringLiteral("B <b@y>")}),
                 QStringLiteral("a@x,B <b@y>"));
    }

    void lastPiece_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("current");
        QTest::newRow("first") << "an"
                               << ""
                               << "an";
        QTest::newRow("after comma") << "a@x.org, bo"
                                     << "a@x.org, "
                                     << "bo";
        QTest::newRow("after two") << "a@x,b@y,Ca"
                                   << "a@x,b@y,"
                                   << "Ca";
        QTest::newRow("just a comma") << "a@x, "
                                      << "a@x, "
                                      << "";
    }
    void lastPiece()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, current);
        const RecipientField::Typed t = RecipientField::lastPiece(text);
        QCOMPARE(t.kept, kept);
        QCOMPARE(t.current, current);
    }

    // Ids returned by add grow with each insert, and entries() lists rows in that order. The
    // quotes and SQL-like text in ann's fields check that values are stored as given. An entry
    // whose fields are all empty is still stored and counted.
    void addEditDeleteKeepTableOrder()
    {
        QTemporaryDir dir;
        TDataForm data(dir.path());
        AddressBook book(data);
        QVERIFY(book.entries().isEmpty());

        AddressBookEntry ann;
        ann.name = QStringLiteral("Ann O'Neil");
        ann.email = QStringLiteral("ann@x.org");
        ann.url = QStringLiteral("https://x.org/'; DROP TABLE AdressB; --");
        ann.adress = QStringLiteral("1 Main St, Z\u00fcrich");
        ann.phone = QStringLiteral("+41 1");
        ann.fax = QStringLiteral("+41 2");
        ann.other = QStringLiteral("met at \"the fair\"");
        const qint64 a = book.add(ann);
        AddressBookEntry bob;
        bob.email = QStringLiteral("bob@y.org");
        const qint64 b = book.add(bob);
        const qint64 empty = book.add(AddressBookEntry());
        QVERIFY(a > 0 && b > a && empty > b);

        QList<AddressBookEntry> all = book.entries();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].id, a);
        QVERIFY(all[0].sameFields(ann));
        QCOMPARE(all[1].email, bob.email);
        QCOMPARE(all[2].displayText(), QString());

        bob.name = QStringLiteral("Bob");
        QVERIFY(book.update(b, bob));
        QCOMPARE(book.find(b)->displayText(), QStringLiteral("Bob <bob@y.org>"));
        QVERIFY(book.remove(a));
        // Once an id is gone, a second remove, an update or a find of it fails instead of touching
        // another row.
        QVERIFY(!book.remove(a));
        QVERIFY(!book.update(a, bob));
        QVERIFY(!book.find(a));
        all = book.entries();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].id, b);
        // Filters are cleared afterwards: the shared table sees every row.
        QVERIFY(!data.AdrBookTbl.filtered());
        QCOMPARE(data.AdrBookTbl.recordCount(), 2);
        // Entries without an address are not offered for completion.
        QCOMPARE(book.completions(), QStringList{QStringLiteral("Bob <bob@y.org>")});
    }

    // The entry added through the first TDataForm must be found by a new TDataForm on the same
    // folder after the first is destroyed, with its non-ASCII name unchanged.
    void storedAtOnce()
    {
        QTemporaryDir dir;
        qint64 id = 0;
        {
            TDataForm data(dir.path());
            AddressBookEntry e;
            e.name = QStringLiteral("\u00c5sa");
            id = AddressBook(data).add(e);
        }
        TDataForm again(dir.path());
        QCOMPARE(AddressBook(again).find(id)->name, QStringLiteral("\u00c5sa"));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TstAddressBook)
#include "tst_addressbook.moc"
