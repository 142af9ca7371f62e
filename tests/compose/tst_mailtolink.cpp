// Reading mailto links into the fields of a new message.
#include "compose/MailtoLink.h"

#include <QTest>

using namespace bf;

// Builds a QStringList from UTF-8 C strings so each row can list its expected addresses briefly;
// an empty brace list gives an empty list.
static QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list += QString::fromUtf8(item);
    return list;
}

class TstMailtoLink : public QObject
{
    Q_OBJECT
private slots:
    // The rows show the reading rules: the scheme matched without regard to case, percent escapes
    // decoded as UTF-8, "+" kept as a plus rather than read as a blank, and field names matched
    // without regard to case, so "TO=" adds to the To list just as "to=" does.
    void readsFields_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QStringList>("bcc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        const QStringList none;
        QTest::newRow("plain") << "mailto:chris@example.com" << L({"chris@example.com"}) << none
                               << none << QString() << QString();
        QTest::newRow("scheme in capitals")
            << "MAILTO:a@x.org" << L({"a@x.org"}) << none << none << QString() << QString();
        QTest::newRow("subject with %20")
            << "mailto:infobot@example.com?subject=current-issue%20now"
            << L({"infobot@example.com"}) << none << none << "current-issue now" << QString();
        QTest::newRow("plus kept")
            << "mailto:joe+list@example.com?subject=1+1%3D2" << L({"joe+list@example.com"}) << none
            << none << "1+1=2" << QString();
        // Both the %0D%0A pair and a lone %0A become a single "\n" in the body.
        QTest::newRow("body with line breaks")
            << "mailto:list@example.org?body=send%20current-issue%0D%0Asend%20index%0Athird"
            << L({"list@example.org"}) << none << none << QString()
            << "send current-issue\nsend index\nthird";
        // Addresses before "?" come first, then those of each to field in the order the fields
        // appear; cc and bcc take comma lists the same way.
        QTest::newRow("several addresses and to fields")
            << "mailto:a@x.org,b@x.org?to=c@x.org&cc=d@x.org,e@x.org&bcc=f@x.org&TO=g@x.org"
            << L({"a@x.org", "b@x.org", "c@x.org", "g@x.org"}) << L({"d@x.org", "e@x.org"})
            << L({"f@x.org"}) << QString() << QString();
        QTest::newRow("only fields") << "mailto:?to=addr1@an.example,addr2@an.example"
                                     << L({"addr1@an.example", "addr2@an.example"}) << none << none
                                     << QString() << QString();
        // In-Reply-To and keywords are not read and are dropped without an error; the subject
        // after them is still taken.
        QTest::newRow("unknown fields ignored")
            << "mailto:list@example.org?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E"
               "&keywords=x&subject=Hi"
            << L({"list@example.org"}) << none << none << "Hi" << QString();
        // The percent-encoded comma must not split the address, so splitting at commas has to
        // happen before decoding.
        QTest::newRow("encoded comma in quoted local part")
            << "mailto:%22not%2Cone%22@example.org" << L({"\"not,one\"@example.org"}) << none
            << none << QString() << QString();
        QTest::newRow("utf-8") << "mailto:user@example.org?subject=caf%C3%A9&body=%E2%82%AC"
                               << L({"user@example.org"}) << none << none
                               << QString::fromUtf8("caf\xc3\xa9")
                               << QString::fromUtf8("\xe2\x82\xac");
        // Only the first subject field counts; the CR LF inside it becomes one blank, so the
        // decoded text stays on one line.
        QTest::newRow("first subject counts, line breaks flattened")
            << "mailto:a@x.org?subject=one%0D%0ABcc:%20evil@x.org&subject=two" << L({"a@x.org"})
            << none << none << "one Bcc: evil@x.org" << QString();
        // "mailto:" with nothing after it is accepted and leaves every field empty.
        QTest::newRow("empty link") << "mailto:" << none << none << none << QString() << QString();
    }

    void readsFields()
    {
        QFETCH(QString, url);
        MailtoLink link;
        QString error;
        // On failure QVERIFY2 prints the error text that parse returned.
        QVERIFY2(MailtoLink::parse(url, link, error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QFETCH(QStringList, to);
        QFETCH(QStringList, cc);
        QFETCH(QStringList, bcc);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QCOMPARE(link.to, to);
        QCOMPARE(link.cc, cc);
        QCOMPARE(link.bcc, bcc);
        QCOMPARE(link.subject, subject);
        QCOMPARE(link.body, body);
    }

    // Each refusal gives one exact message; in the bad percent row the quoted text is just "%",
    // because nothing follows the final "%".
    void refusesMalformed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("other scheme") << "http://example.org"
                                      << "The link does not begin with \"mailto:\".";
        QTest::newRow("bad percent")
            << "mailto:a@x.org?subject=100%"
            << "The mailto link has a \"%\" that is not followed by two hexadecimal digits: "
               "\"%\".";
        QTest::newRow("bad hex")
            << "mailto:a%zz@x.org"
            << "The mailto link has a \"%\" that is not followed by two hexadecimal digits: "
               "\"%zz\".";
        // %FF%FE decode to bytes that are not UTF-8 and are refused rather than replaced.
        QTest::newRow("not utf-8")
            << "mailto:a@x.org?subject=%FF%FE"
            << "The mailto link contains percent-encoded bytes that are not UTF-8 text.";
        // %00 is well-formed hex but is still refused.
        QTest::newRow("nul") << "mailto:a@x.org?body=a%00b"
                             << "The mailto link contains a NUL character (%00).";
        // A field needs both a name and "=", so "subject" alone is refused.
        QTest::newRow("field without =")
            << "mailto:a@x.org?subject"
            << "The mailto link has a field without a name or without \"=\": \"subject\".";
    }

    void refusesMalformed()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        MailtoLink link;
        // A value is set beforehand so the test shows that a failed parse clears what link already
        // held instead of leaving it.
        link.subject = QStringLiteral("left over");
        QString said;
        QVERIFY(!MailtoLink::parse(url, link, said));
        QCOMPARE(said, error);
        QVERIFY(link.to.isEmpty());
        QVERIFY(link.subject.isEmpty());
    }

    // The body is 2^19 = 524288 characters and the 2^17 repeats of "&&,=" add 524288 more; since
    // parse must succeed, the empty segments between doubled ampersands and the field named ","
    // with no value are both accepted.
    void hostileLongLinkIsRead()
    {
        // A megabyte of fields and stray characters: read in one pass.
        QString url = QStringLiteral("mailto:a@x.org?body=");
        url += QString(1 << 19, QLatin1Char('A'));
        url += QStringLiteral("&x=");
        for (int i = 0; i < (1 << 17); ++i)
            url += QStringLiteral("&&,=");
        MailtoLink link;
        QString error;
        QVERIFY2(MailtoLink::parse(url, link, error), qPrintable(error));
        // The body comes back at its full length, and none of the stray fields adds a recipient.
        QCOMPARE(link.body.size(), qsizetype(1 << 19));
        QCOMPARE(link.to, QStringList{QStringLiteral("a@x.org")});
    }
};

QTEST_GUILESS_MAIN(TstMailtoLink)
#include "tst_mailtolink.moc"
