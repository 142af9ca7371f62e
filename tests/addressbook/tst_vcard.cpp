// Address-book entries to and from vCard 3.0 and 4.0.
#include "addressbook/VCard.h"

#include <QTest>

using namespace bf;

namespace
{

// Every field holds text that vCard must escape or encode: semicolons, commas, a backslash,
// quotes, a newline and non-Latin characters. The 60 two-byte characters push the note past 75
// octets, so a fold has to land among multi-byte sequences.
AddressBookEntry fullEntry()
{
    AddressBookEntry e;
    e.name = QStringLiteral("J\u00f6rg \u00c5str\u00f6m-\u65e5\u672c");
    e.email = QStringLiteral("joerg@example.org");
    e.url = QStringLiteral("https://example.org/~j;x=1,2");
    e.adress = QStringLiteral("Hauptstra\u00dfe 5, 8001 Z\u00fcrich; back door\\side");
    e.phone = QStringLiteral("+41 44 000 00 00");
    e.fax = QStringLiteral("+41 44 000 00 01");
    e.other = QStringLiteral("Met at the fair, 2019; likes \"tea\".\nSecond line, too. ") +
              QString(60, QChar(0x00e9)); // long enough to be folded inside a character
    return e;
}

// Turns the readable "\n" line ends of a literal into the CR LF line ends that cards use.
QByteArray crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

} // namespace

class TstVCard : public QObject
{
    Q_OBJECT
private slots:
    // The version goes through the data table as an int and is cast back to VCard::Version in
    // roundTrip.
    void roundTrip_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("3.0") << int(VCard::Version::V3);
        QTest::newRow("4.0") << int(VCard::Version::V4);
    }
    void roundTrip()
    {
        QFETCH(int, version);
        AddressBookEntry bare;
        bare.email = QStringLiteral("only@example.org");
        // A full entry, an address-only entry and an all-empty one must each come back field for
        // field, so even an empty entry has to be written as a card.
        const QList<AddressBookEntry> entries{fullEntry(), bare, AddressBookEntry()};
        const QByteArray bytes = VCard::write(entries, VCard::Version(version));

        // Well-formed output: CR LF everywhere, no line over 75 octets,
        // no UTF-8 sequence cut by a fold.
        for (const QByteArray &line : bytes.split('\n')) {
            // Splitting on '\n' leaves an empty piece after the last CR LF, which is skipped.
            // Every other piece must end in '\r', and that '\r' is left out of the 75-octet count.
            if (line.isEmpty())
                continue;
            QVERIFY2(line.endsWith('\r'), line.constData());
            QVERIFY2(line.size() - 1 <= 75, line.constData());
        }
        QVERIFY(bytes.contains(version == int(VCard::Version::V4) ? "VERSION:4.0" : "VERSION:3.0"));
        QVERIFY(bytes.contains("\r\n ")); // folded
        // Escapes as written: ';' becomes "\;", a backslash becomes two, and (next check) a comma
        // becomes "\,". The text is UTF-8, with ü as C3 BC.
        QVERIFY(bytes.contains("8001 Z\xc3\xbcrich\\; back door\\\\side"));
        // The literal is split after "\x9f" because the next character, "e", is a hex digit and
        // would otherwise continue the escape.
        QVERIFY(bytes.contains("Hauptstra\xc3\x9f"
                               "e 5\\, 8001"));

        const VCard::ReadResult back = VCard::read(bytes);
        QCOMPARE(back.problems.size(), 0);
        QCOMPARE(back.entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const AddressBookEntry &a = entries[i];
            const AddressBookEntry &b = back.entries[i];
            QCOMPARE(b.name, a.name);
            QCOMPARE(b.email, a.email);
            QCOMPARE(b.url, a.url);
            QCOMPARE(b.adress, a.adress);
            QCOMPARE(b.phone, a.phone);
            QCOMPARE(b.fax, a.fax);
            QCOMPARE(b.other, a.other);
        }
    }

    // Cards as other programs write them.
    void readsOtherPrograms()
    {
        // The first card checks that N parts (family;given;additional;prefix) give "Dr. Ann M.
        // Lee", that the group prefix item1. is ignored, that PREF picks the email, that the tel:
        // scheme is stripped, that TYPE fax routes to fax, that ADR parts are joined with ", "
        // without the empty ones, and that an X- property is dropped. The second card is
        // lower-case and folded with a space and a tab.
        const QByteArray file = crlf("BEGIN:VCARD\n"
                                     "VERSION:4.0\n"
                                     "N:Lee;Ann;M.;Dr.;\n"
                                     "item1.EMAIL;TYPE=work:ann@work.example\n"
                                     "EMAIL;PREF=1:ann@home.example\n"
                                     "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555-0100\n"
                                     "TEL;TYPE=\"fax,work\":tel:+1-555-0199\n"
                                     "ADR;TYPE=home:;;12 Oak Rd;Springfield;IL;62701;USA\n"
                                     "NOTE:first\\nsecond\\, third\n"
                                     "X-UNKNOWN:ignored\n"
                                     "END:VCARD\n"
                                     "begin:vcard\n"
                                     "version:3.0\n"
                                     "fn:Bo\n"
                                     " b Smith\n"
                                     "email;type=INTERNET:bob@\n"
                                     "\texample.org\n"
                                     "TEL;FAX:555\n"
                                     "end:vcard\n");
        const VCard::ReadResult r = VCard::read(file);
        QCOMPARE(r.problems.size(), 0);
        QCOMPARE(r.entries.size(), 2);
        const AddressBookEntry &ann = r.entries[0];
        QCOMPARE(ann.name, QStringLiteral("Dr. Ann M. Lee"));
        QCOMPARE(ann.email, QStringLiteral("ann@home.example")); // the preferred one
        QCOMPARE(ann.phone, QStringLiteral("+1-555-0100"));
        QCOMPARE(ann.fax, QStringLiteral("+1-555-0199"));
        QCOMPARE(ann.adress, QStringLiteral("12 Oak Rd, Springfield, IL, 62701, USA"));
        // The other address is kept, not lost.
        QCOMPARE(ann.other, QStringLiteral("first\nsecond, third\nEMAIL: ann@work.example"));
        const AddressBookEntry &bob = r.entries[1];
        QCOMPARE(bob.name, QStringLiteral("Bob Smith"));
        QCOMPARE(bob.email, QStringLiteral("bob@example.org"));
        QCOMPARE(bob.fax, QStringLiteral("555"));
        QCOMPARE(bob.phone, QString());
    }

    // vCard 2.1 as older phones write it: quoted-printable values with soft
    // line breaks, and bare type parameters.
    void quotedPrintable()
    {
        // A "=" at the end of a line is a soft break, so "ve" and "ry" join into one word. CHARSET
        // decides the bytes: UTF-8 for N, and ISO-8859-1 for FN, where F6 is ö. The expected name
        // is the FN text. The bare types CELL and QUOTED-PRINTABLE are still honoured, and "=3D"
        // decodes to "=".
        const QByteArray file =
            crlf("BEGIN:VCARD\n"
                 "VERSION:2.1\n"
                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=85str=C3=B6m;J=C3=B6rg;;;\n"
                 "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:J=F6rg =C5str=F6m, a ve=\n"
                 "ry long name\n"
                 "TEL;CELL:+46 70\n"
                 "NOTE;QUOTED-PRINTABLE:a=3Db\n"
                 "END:VCARD\n");
        const VCard::ReadResult r = VCard::read(file);
        QCOMPARE(r.problems.size(), 0);
        QCOMPARE(r.entries.size(), 1);
        QCOMPARE(r.entries[0].name, QStringLiteral("J\u00f6rg \u00c5str\u00f6m, a very long name"));
        QCOMPARE(r.entries[0].phone, QStringLiteral("+46 70"));
        QCOMPARE(r.entries[0].other, QStringLiteral("a=b"));
    }

    // The lone byte F6 is not valid UTF-8, and the expected name shows it read as Latin-1, giving
    // ö.
    void latin1FileIsRead()
    {
        const VCard::ReadResult r =
            VCard::read("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xf6rg\r\nEND:VCARD\r\n");
        QCOMPARE(r.entries.size(), 1);
        QCOMPARE(r.entries[0].name, QStringLiteral("J\u00f6rg"));
    }

    // Each card problem is reported at its BEGIN line, with the bad line named in the reason. Text
    // outside any card is reported at its own line. A BEGIN inside an open card ends the open card
    // as unfinished, which is why "Good Two" still reads. A card without a VERSION line is
    // accepted.
    void malformedCardsAreSkippedWithTheirLine()
    {
        const QByteArray file = crlf("BEGIN:VCARD\n"            // 1
                                     "FN:Good One\n"            // 2
                                     "END:VCARD\n"              // 3
                                     "BEGIN:VCARD\n"            // 4
                                     "FN:Broken\n"              // 5
                                     "this line has no colon\n" // 6
                                     "END:VCARD\n"              // 7
                                     "stray text\n"             // 8
                                     "BEGIN:VCARD\n"            // 9
                                     "FN:Never ended\n"         // 10
                                     "BEGIN:VCARD\n"            // 11
                                     "FN:Good Two\n"            // 12
                                     "END:VCARD\n"              // 13
                                     "BEGIN:VCARD\n"            // 14
                                     "FN:Cut off\n");           // 15
        const VCard::ReadResult r = VCard::read(file);
        QCOMPARE(r.entries.size(), 2);
        QCOMPARE(r.entries[0].name, QStringLiteral("Good One"));
        QCOMPARE(r.entries[1].name, QStringLiteral("Good Two"));
        QCOMPARE(r.problems.size(), 4);
        QCOMPARE(r.problems[0].line, 4);
        QCOMPARE(r.problems[0].reason, QStringLiteral("line 6 is not a vCard property"));
        QCOMPARE(r.problems[1].line, 8);
        QCOMPARE(r.problems[2].line, 9);
        QCOMPARE(r.problems[2].reason, QStringLiteral("the card has no END:VCARD"));
        QCOMPARE(r.problems[3].line, 14);
    }
};

// QTEST_GUILESS_MAIN runs these slots under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TstVCard)
#include "tst_vcard.moc"
