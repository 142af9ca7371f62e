// The search itself, without windows: the quick find's line tests, the find
// dialog's places and criteria, the refusals, the result cells, and the
// mailboxes searched and their order.
#include "MessageStoreFixture.h"
#include "mailboxes/CustomMailboxes.h"
#include "search/MessageSearch.h"
#include "search/SearchRequest.h"
#include "search/TextMatcher.h"

#include <QTest>

using namespace bf;
using R = SearchRequest;

// Checks the message search without any window, using messages held in a MessageStoreFixture. The
// data-driven slots pass raw header text, body text and attachment lists, converted to UTF-8, to
// MessageSearch::matches and compare its verdict for one message. The other slots run whole
// searches and compare the hits' mailbox/id places, their display cells, the mailboxes that were
// skipped and the reported progress. Every slot builds its own fixture, so stored messages and the
// selected mailbox never carry over from one case to the next. The metatype declaration lets
// SearchRequest::Fields serve as a QTest data column.
Q_DECLARE_METATYPE(bf::SearchRequest::Fields)

namespace
{

// Gives the UTF-8 bytes as a std::string, because matches and TextMatcher's byte overload take
// UTF-8 text; an empty QString becomes an empty string.
std::string utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

// Runs the search to completion in a single call and returns only the collected hits; the
// MessageSearch is then destroyed, so any skipped mailboxes are not visible to callers of this
// helper.
QList<SearchHit> runAll(TDataForm &data, const SearchRequest &request)
{
    MessageSearch search(data, request);
    search.run();
    return search.takeHits();
}

// Reduces each hit to "mailbox/id" so that a whole result list, order included, can be checked
// with one QCOMPARE; for example, the second message stored in In gives "In/2".
QStringList places(const QList<SearchHit> &hits)
{
    QStringList out;
    for (const SearchHit &h : hits)
        out.append(h.mailbox + QLatin1Char('/') + h.idText());
    return out;
}

} // namespace

class TstMessageSearch : public QObject
{
    Q_OBJECT
private slots:
    // Each row describes one message and one quick find. The expectations show that a ticked field
    // matches anywhere on its whole header line, label included. Letters are compared without
    // regard to case, with Unicode folding. Encoded words are decoded before the comparison.
    void quickFindLine_data()
    {
        QTest::addColumn<QString>("hdrs");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<R::Fields>("fields");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hit");

        const QString h = QStringLiteral("From: Ann Smith <ann@x.org>\r\nTo: bob@y.org\r\n"
                                         "Cc: carl@z.org\r\nSubject: Budget plan\r\n"
                                         "Date: Mon, 1 Jan 2024 09:00:00 +0000\r\n");
        // Every header field but not Body, so the row that uses it shows that a word found only in
        // the body is missed.
        const R::Fields all = R::Date | R::Subject | R::From | R::To | R::Cc;
        // "subject" matches even though the value is "Budget plan", because the label "Subject:"
        // is part of the text that is searched.
        QTest::newRow("label is part of the line")
            << h << QString() << R::Fields(R::Subject) << QStringLiteral("subject") << true;
        QTest::newRow("month in capitals")
            << h << QString() << R::Fields(R::Date) << QStringLiteral("JAN") << true;
        QTest::newRow("field not ticked")
            << h << QString() << R::Fields(R::Subject) << QStringLiteral("ann@x") << false;
        QTest::newRow("Reply-To counts as To")
            << QStringLiteral("Reply-To: list@x.org\r\n") << QString() << R::Fields(R::To)
            << QStringLiteral("list@") << true;
        // The line's label is read from its start, so "Cc: To: ..." counts only as a Cc line,
        // whatever it contains later.
        QTest::newRow("a Cc line is never a To line")
            << QStringLiteral("Cc: To: bob@y.org\r\n") << QString() << R::Fields(R::To)
            << QStringLiteral("bob") << false;
        QTest::newRow("that line is a Cc line")
            << QStringLiteral("Cc: To: bob@y.org\r\n") << QString() << R::Fields(R::Cc)
            << QStringLiteral("bob") << true;
        // A label is recognised only with its own capitals, so a line beginning "subject:" is not
        // searched for the Subject field.
        QTest::newRow("labels keep their capitals")
            << QStringLiteral("subject: budget\r\n") << QString() << R::Fields(R::Subject)
            << QStringLiteral("budget") << false;
        QTest::newRow("Resent-Date is a Date line")
            << QStringLiteral("Resent-Date: Tue, 2 Feb 2021\r\n") << QString() << R::Fields(R::Date)
            << QStringLiteral("feb") << true;
        QTest::newRow("body only when ticked")
            << h << QStringLiteral("secret word") << all << QStringLiteral("secret") << false;
        QTest::newRow("body") << h << QStringLiteral("a SECRET word") << R::Fields(R::Body)
                              << QStringLiteral("secret") << true;
        // The text is not trimmed: " budget " needs a blank on each side, and a body of just
        // "budget" has none.
        QTest::newRow("blanks around the text are kept")
            << h << QStringLiteral("budget") << R::Fields(R::Body) << QStringLiteral(" budget ")
            << false;
        QTest::newRow("blanks found") << h << QStringLiteral("the budget plan")
                                      << R::Fields(R::Body) << QStringLiteral(" budget ") << true;
        QTest::newRow("Unicode case, header")
            << QStringLiteral("Subject: Photos de l'\u00e9t\u00e9\r\n") << QString()
            << R::Fields(R::Subject) << QStringLiteral("\u00c9T\u00c9") << true;
        QTest::newRow("Unicode case, body")
            << QString() << QStringLiteral("Gr\u00fc\u00dfe vom \u00c9T\u00c9")
            << R::Fields(R::Body) << QStringLiteral("\u00e9t\u00e9") << true;
        QTest::newRow("ASCII text in a body with accents")
            << QString() << QStringLiteral("Gr\u00fc\u00dfe, HELLO") << R::Fields(R::Body)
            << QStringLiteral("hello") << true;
        QTest::newRow("Kelvin sign folds to k")
            << QString() << QStringLiteral("300 \u212a") << R::Fields(R::Body)
            << QStringLiteral("300 k") << true;
        // Encoded words are decoded before matching, so the Cyrillic search text is found in the
        // B-encoded subject.
        QTest::newRow("Cyrillic in an encoded word")
            << QStringLiteral("Subject: Re: =?UTF-8?B?0J/RgNC40LLQtdGCINC80LjRgA==?=\r\n")
            << QString() << R::Fields(R::Subject)
            << QStringLiteral("\u043f\u0440\u0438\u0432\u0435\u0442") << true;
        QTest::newRow("accented display name, Q encoding")
            << QStringLiteral("From: =?ISO-8859-1?Q?Ren=E9e?= <r@x.org>\r\n") << QString()
            << R::Fields(R::From) << QStringLiteral("REN\u00c9E") << true;
        // Only the decoded display name is searched, so the raw Q-encoded form does not match.
        QTest::newRow("the encoded form itself is not what the user reads")
            << QStringLiteral("From: =?ISO-8859-1?Q?Ren=E9e?= <r@x.org>\r\n") << QString()
            << R::Fields(R::From) << QStringLiteral("Ren=E9e") << false;
        // A lone LF or a lone CR ends a header line, so "To: budget" after the CR is a separate To
        // line and is not part of Subject.
        QTest::newRow("lone LF and CR end lines too")
            << QStringLiteral("X: 1\nSubject: a\rTo: budget") << QString() << R::Fields(R::Subject)
            << QStringLiteral("budget") << false;
    }

    void quickFindLine()
    {
        QFETCH(QString, hdrs);
        QFETCH(QString, msg);
        QFETCH(R::Fields, fields);
        QFETCH(QString, text);
        QFETCH(bool, hit);
        MessageStoreFixture store;
        MessageSearch search(store.data(), R::quickFind(text, fields));
        // The last two arguments say whether the message has attachments and give their list;
        // quick find rows pass none.
        QCOMPARE(search.matches(utf8(hdrs), utf8(msg), false, {}), hit);
    }

    // "place" chooses the part of the message to search and "criterion" chooses the comparison;
    // both are passed as ints because findDialog takes them that way.
    void findDialog_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("hdrs");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("attcs"); // empty: HasAttc false
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hit");

        const QString twoTo = QStringLiteral("From: John Smith <j@x.org>\r\nTo: ann@x.org\r\n"
                                             "To: bob@y.org\r\nSubject: Plan\r\n");
        // Contains is satisfied when any To line holds the text, ignoring case.
        QTest::newRow("two To lines: contains")
            << int(R::ToField) << int(R::Contains) << twoTo << QString() << QString()
            << QStringLiteral("ANN") << true;
        // DoesNotContain is true here although the first To line holds "ann", because the second
        // line lacks it; a negative criterion holds when some labelled line lacks the text.
        QTest::newRow("two To lines: does not contain")
            << int(R::ToField) << int(R::DoesNotContain) << twoTo << QString() << QString()
            << QStringLiteral("ann") << true;
        // With no Cc line at all the result is false, so a negative criterion needs at least one
        // line carrying the label.
        QTest::newRow("does not contain needs a line with the label")
            << int(R::CcField) << int(R::DoesNotContain) << twoTo << QString() << QString()
            << QStringLiteral("zzz") << false;
        // Only a stored Bcc line is searched for Bcc; "bob" in a To line does not count.
        QTest::newRow("Bcc only where stored")
            << int(R::BccField) << int(R::Contains) << twoTo << QString() << QString()
            << QStringLiteral("bob") << false;
        QTest::newRow("Bcc stored")
            << int(R::BccField) << int(R::Contains) << QStringLiteral("Bcc: bob@y.org\r\n")
            << QString() << QString() << QStringLiteral("bob") << true;
        // ExactlyMatches is a case-sensitive substring test, not equality with the whole line:
        // "Smith" inside "John Smith" matches.
        QTest::newRow("exactly matches is case-exact substring")
            << int(R::FromField) << int(R::ExactlyMatches) << twoTo << QString() << QString()
            << QStringLiteral("Smith") << true;
        QTest::newRow("exactly matches: other capitals")
            << int(R::FromField) << int(R::ExactlyMatches) << QStringLiteral("From: john smith\r\n")
            << QString() << QString() << QStringLiteral("Smith") << false;
        // The case-sensitive negative: it is true because "john smith" lacks "Smith" in those
        // capitals.
        QTest::newRow("does not match")
            << int(R::FromField) << int(R::DoesNotMatch) << QStringLiteral("From: john smith\r\n")
            << QString() << QString() << QStringLiteral("Smith") << true;
        QTest::newRow("Date field")
            << int(R::DateField) << int(R::Contains) << QStringLiteral("Date: Mon, 1 Jan 2024\r\n")
            << QString() << QString() << QStringLiteral("jan") << true;
        QTest::newRow("Subject field, decoded")
            << int(R::SubjectField) << int(R::Contains)
            << QStringLiteral("Subject: =?UTF-8?Q?=C3=A9t=C3=A9?=\r\n") << QString() << QString()
            << QStringLiteral("\u00c9T\u00c9") << true;
        // "PLAN" is found in the Subject line; the body "bob" plays no part.
        QTest::newRow("all headers")
            << int(R::AllHeaders) << int(R::Contains) << twoTo << QStringLiteral("bob") << QString()
            << QStringLiteral("PLAN") << true;
        // True because no header holds "zzz"; the body's "zzz" is not consulted for AllHeaders.
        QTest::newRow("all headers, not contained")
            << int(R::AllHeaders) << int(R::DoesNotContain) << twoTo << QStringLiteral("zzz")
            << QString() << QStringLiteral("zzz") << true;
        QTest::newRow("body") << int(R::BodyText) << int(R::Contains) << twoTo
                              << QStringLiteral("see the Plan") << QString()
                              << QStringLiteral("plan") << true;
        // Body comparison with exact case, so "plan" misses "Plan".
        QTest::newRow("body exactly")
            << int(R::BodyText) << int(R::ExactlyMatches) << twoTo << QStringLiteral("see the Plan")
            << QString() << QStringLiteral("plan") << false;
        // With headers and body, Contains is satisfied by the body alone.
        QTest::newRow("both: in the body")
            << int(R::HeadersAndBody) << int(R::Contains) << twoTo << QStringLiteral("xyz")
            << QString() << QStringLiteral("XYZ") << true;
        // False because the body holds "xyz", even though no header does; the negative needs the
        // text to be absent from both parts.
        QTest::newRow("both: neither holds it")
            << int(R::HeadersAndBody) << int(R::DoesNotContain) << twoTo << QStringLiteral("xyz")
            << QString() << QStringLiteral("xyz") << false;
        // True because "XYZ" in those capitals appears neither in the headers nor in the body
        // "xyz".
        QTest::newRow("both, does not match: other capitals")
            << int(R::HeadersAndBody) << int(R::DoesNotMatch) << twoTo << QStringLiteral("xyz")
            << QString() << QStringLiteral("XYZ") << true;
        // The attachment list holds one name per CRLF-ended line.
        QTest::newRow("attachment name")
            << int(R::AttachmentName) << int(R::Contains) << twoTo << QString()
            << QStringLiteral("a.txt\r\nreport.pdf\r\n") << QStringLiteral("report") << true;
        // The criterion has no effect for attachment names: DoesNotContain still reports a match
        // on "report".
        QTest::newRow("attachment name ignores the criterion")
            << int(R::AttachmentName) << int(R::DoesNotContain) << twoTo << QString()
            << QStringLiteral("report.pdf\r\n") << QStringLiteral("report") << true;
        QTest::newRow("attachment name keeps capitals")
            << int(R::AttachmentName) << int(R::Contains) << twoTo << QString()
            << QStringLiteral("report.pdf\r\n") << QStringLiteral("Report") << false;
        // An empty attcs makes hasAttachments false, so there is no hit even with a negative
        // criterion and "report" in the body.
        QTest::newRow("attachment name without attachments")
            << int(R::AttachmentName) << int(R::DoesNotContain) << twoTo << QStringLiteral("report")
            << QString() << QStringLiteral("report") << false;
    }

    void findDialog()
    {
        QFETCH(int, place);
        QFETCH(int, criterion);
        QFETCH(QString, hdrs);
        QFETCH(QString, msg);
        QFETCH(QString, attcs);
        QFETCH(QString, text);
        QFETCH(bool, hit);
        MessageStoreFixture store;
        MessageSearch search(store.data(), R::findDialog(text, 0, place, criterion));
        // A message is treated as having attachments exactly when the attcs row is non-empty.
        QCOMPARE(search.matches(utf8(hdrs), utf8(msg), !attcs.isEmpty(), utf8(attcs)), hit);
    }

    // The kind column selects the constructor; an empty refusal means the request may run.
    void refusals_data()
    {
        QTest::addColumn<int>("kind"); // 0 quick find, 1 dialog
        QTest::addColumn<R::Fields>("fields");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nothing ticked")
            << 0 << R::Fields() << QStringLiteral("a") << R::noFieldsMessage();
        // A quick find with no fields ticked and no text is refused for the fields, so the fields
        // are checked before the text.
        QTest::newRow("nothing ticked comes first")
            << 0 << R::Fields() << QString() << R::noFieldsMessage();
        // Text made only of spaces and tabs is refused as no text at all.
        QTest::newRow("blank only")
            << 0 << R::Fields(R::Body) << QStringLiteral(" \t ") << R::noTextMessage();
        QTest::newRow("dialog, blank")
            << 1 << R::Fields() << QStringLiteral("  ") << R::noTextMessage();
        // Surrounding blanks are accepted when the text has a non-blank character.
        QTest::newRow("text with blanks")
            << 0 << R::Fields(R::Body) << QStringLiteral(" a ") << QString();
        QTest::newRow("dialog") << 1 << R::Fields() << QStringLiteral("a") << QString();
    }

    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(R::Fields, fields);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        // Dialog rows always use mailbox 0, place 2 and criterion 0, and they ignore the fields
        // column.
        const R r = kind == 0 ? R::quickFind(text, fields) : R::findDialog(text, 0, 2, 0);
        // refusal() returns an optional; an absent value is turned into an empty QString so it
        // compares equal to the rows that expect no refusal.
        QCOMPARE(r.refusal().value_or(QString()), refusal);
        // Fixes the exact wording the user sees for each refusal.
        QCOMPARE(R::noFieldsMessage(),
                 QStringLiteral("Please select \"search in\" criteria first."));
        QCOMPARE(R::noTextMessage(), QStringLiteral("Please enter text to search for first."));
    }

    // Stores two messages in In with identical headers. One is unread, has two attachments and is
    // 1024 characters long; the other is stored with a different status value and no attachments
    // and is 1025 characters long. Their display cells are then compared.
    void cellsOfAHit()
    {
        MessageStoreFixture store;
        const QString hdrs = QStringLiteral(
            "From: =?UTF-8?Q?Ren=C3=A9e?= <r@x.org>\r\nTo: bob@y.org\r\nReply-To: list@x.org\r\n"
            "From: second\r\nSubject: =?UTF-8?B?0J/RgNC40LLQtdGCINC80LjRgA==?=\r\n"
            "Date: Mon, 1 Jan 2024\r\nCc: carl@z.org\r\n");
        // 1024 characters in all show as bytes, 1025 as one kilobyte.
        const qint64 a = store.add(QStringLiteral("In"), hdrs,
                                   QString(1024 - hdrs.size(), QLatin1Char('x')), 0, true);
        // Stores the attachment list for the first message only, by its id.
        store.addAttachmentList(a, QStringLiteral("In"), QStringLiteral("a.pdf\r\nb.txt\r\n"));
        // The status value 3 shows as "Read(f)" below, where the first message's 0 shows as
        // "Unread".
        store.add(QStringLiteral("In"), hdrs, QString(1025 - hdrs.size(), QLatin1Char('x')), 3);
        const QList<SearchHit> hits =
            runAll(store.data(), R::quickFind(QStringLiteral("bob"), R::To));
        // Both messages match through their To line.
        QCOMPARE(hits.size(), 2);
        // The From cell joins the decoded first From line and the second From line with no
        // separator. To shows only the To line, not Reply-To. Subject is decoded and Date is kept
        // as written. "yes 2" counts the two listed attachments, and 1024 characters show as "1024
        // b".
        QCOMPARE(
            hits[0].cells(),
            (QStringList{QStringLiteral("In"), QStringLiteral("Unread"),
                         QStringLiteral("Ren\u00e9e <r@x.org>second"), QStringLiteral("bob@y.org"),
                         QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440"),
                         QStringLiteral("Mon, 1 Jan 2024"), QStringLiteral("yes 2"),
                         QStringLiteral("1024 b")}));
        QCOMPARE(hits[1].cells().mid(1, 1), QStringList{QStringLiteral("Read(f)")});
        // The second message shows "no" for attachments, and its 1025 characters show as "1 kb".
        QCOMPARE(hits[1].cells().mid(6),
                 (QStringList{QStringLiteral("no"), QStringLiteral("1 kb")}));
        // The captions follow the same order as the eight cells of a hit.
        QCOMPARE(SearchHit::columnCaptions(),
                 (QStringList{QStringLiteral("Mailbox"), QStringLiteral("Status"),
                              QStringLiteral("From"), QStringLiteral("To"),
                              QStringLiteral("Subject"), QStringLiteral("Sent at"),
                              QStringLiteral("Attach"), QStringLiteral("Msg size")}));
    }

    // The message matches in Subject, in To and twice in the body, yet it is listed once: there is
    // one hit per message, however many places match.
    void aHeaderHitIsListedOnce()
    {
        MessageStoreFixture store;
        store.add(QStringLiteral("In"), QStringLiteral("Subject: plan\r\nTo: plan@x\r\n"),
                  QStringLiteral("plan plan"));
        const auto hits = runAll(
            store.data(), R::quickFind(QStringLiteral("plan"), R::Subject | R::To | R::Body));
        QCOMPARE(hits.size(), 1);
    }

    void mailboxesInOrderAndSameIds()
    {
        MessageStoreFixture store;
        CustomMailboxes boxes(store.data(), store.settings());
        QVERIFY(boxes.add(QStringLiteral("Zeta")).done());
        QVERIFY(boxes.add(QStringLiteral("Alpha")).done());
        const QString h = QStringLiteral("Subject: hit\r\n");
        store.add(QStringLiteral("Alpha"), h, QString());
        store.add(QStringLiteral("Zeta"), h, QString());
        store.add(QStringLiteral("Sent"), h, QString());
        store.add(QStringLiteral("In"), QStringLiteral("Subject: other\r\n"), QString());
        store.add(QStringLiteral("In"), h, QString());
        const QList<SearchHit> hits =
            runAll(store.data(), R::quickFind(QStringLiteral("hit"), R::Subject));
        // The order is In, Sent, then custom mailboxes in the order they were created (Zeta before
        // Alpha), not alphabetical. Ids count within each mailbox, so the hit in In is id 2 after
        // the "other" message.
        QCOMPARE(places(hits), (QStringList{QStringLiteral("In/2"), QStringLiteral("Sent/1"),
                                            QStringLiteral("Zeta/1"), QStringLiteral("Alpha/1")}));

        // The dialog's list: 0 all, 1..5 the standard mailboxes, 6 the first custom row.
        const auto dialog = [&](int m) {
            // m is the mailbox row from the dialog's list; the hits are reduced to places as in
            // the quick find above.
            return places(runAll(store.data(), R::findDialog(QStringLiteral("hit"), m, 8, 0)));
        };
        // Row 0 searches every mailbox and finds the same four hits as the quick find.
        QCOMPARE(dialog(0).size(), 4);
        QCOMPARE(dialog(1), QStringList{QStringLiteral("In/2")});
        QCOMPARE(dialog(4), QStringList{QStringLiteral("Sent/1")});
        QCOMPARE(dialog(6), QStringList{QStringLiteral("Zeta/1")});
        QCOMPARE(dialog(7), QStringList{QStringLiteral("Alpha/1")});
        // Row 8 lies past the last custom mailbox and gives an empty result rather than an error.
        QCOMPARE(dialog(8), QStringList());
    }

    void aMailboxWithoutTableIsReportedOnceAndPassedOver()
    {
        MessageStoreFixture store;
        CustomMailboxes boxes(store.data(), store.settings());
        // Registers the custom mailbox "Ghost" directly in CustMailbox, without creating its
        // message table.
        Statement(store.data().database(),
                  QStringLiteral("INSERT INTO CustMailbox (MailBoxName) VALUES ('Ghost')"))
            .exec();
        QVERIFY(boxes.add(QStringLiteral("Real")).done());
        store.add(QStringLiteral("Real"), QStringLiteral("Subject: hit\r\n"), QString());
        MessageSearch search(store.data(), R::quickFind(QStringLiteral("hit"), R::Subject));
        // The list of mailboxes to search still includes Ghost, with Real, created later, last.
        QCOMPARE(search.mailboxes().last(), QStringLiteral("Real"));
        search.run();
        const auto skipped = search.takeSkipped();
        // The missing table is reported exactly once, naming the mailbox; the message mentions
        // GhostMBX, matching the "SentMBX" table name seen below.
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped[0].mailbox, QStringLiteral("Ghost"));
        QVERIFY(skipped[0].message.contains(QStringLiteral("GhostMBX")));
        // The search continues past Ghost and still finds the message in Real.
        QCOMPARE(places(search.takeHits()), QStringList{QStringLiteral("Real/1")});
    }

    // A search must leave the shared MailboxTbl selection and open state unchanged, and it must
    // not mark the messages it finds as read.
    void theSharedTableAndTheStatusStayAsTheyWere()
    {
        MessageStoreFixture store;
        const qint64 id =
            store.add(QStringLiteral("In"), QStringLiteral("Subject: hit\r\n"), QString(), 0);
        // Selects Sent before searching so the test can detect whether the search switches the
        // shared table to In.
        store.data().selectMailbox(QStringLiteral("Sent"));
        QCOMPARE(runAll(store.data(), R::quickFind(QStringLiteral("hit"), R::Subject)).size(), 1);
        QCOMPARE(store.data().MailboxTbl.tableName(), QStringLiteral("SentMBX"));
        QVERIFY(store.data().MailboxTbl.isOpen());
        QCOMPARE(store.column(QStringLiteral("In"), id, QStringLiteral("READ")).toInt(), 0);
    }

    // Twenty-five messages alternate between Trash (even i) and In (odd i), with subjects n0, n1
    // or n2 from i mod 3. "n1" comes from i = 1, 4, 7, 10, 13, 16, 19 and 22, which is 8 hits
    // spread over both mailboxes.
    void slicesFindWhatOneRunFinds()
    {
        MessageStoreFixture store;
        for (int i = 0; i < 25; ++i)
            store.add(i % 2 ? QStringLiteral("In") : QStringLiteral("Trash"),
                      QStringLiteral("Subject: n%1\r\n").arg(i % 3), QString());
        const R r = R::quickFind(QStringLiteral("n1"), R::Subject);
        const QStringList whole = places(runAll(store.data(), r));
        QCOMPARE(whole.size(), 8);
        MessageSearch search(store.data(), r);
        QList<SearchHit> sliced;
        int progress = 0;
        // step returns true while work remains; the hits found so far are taken after every slice,
        // and progress must never go down.
        while (search.step(3)) {
            QVERIFY(search.progress() >= progress);
            progress = search.progress();
            sliced += search.takeHits();
        }
        // Collects the hits from the final slice, whose step call returned false and ended the
        // loop; without this line they would be lost.
        sliced += search.takeHits();
        QCOMPARE(places(sliced), whole);
        // Progress reaches 1000 once the search is complete.
        QCOMPARE(search.progress(), 1000);
    }

    // Tests TextMatcher directly on a needle, a case mode and a text, covering partial matches and
    // Unicode case folding.
    void matcher_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("at the start")
            << QStringLiteral("abc") << false << QStringLiteral("ABCxyz") << true;
        QTest::newRow("at the end")
            << QStringLiteral("xyz") << false << QStringLiteral("abcXyZ") << true;
        QTest::newRow("whole text")
            << QStringLiteral("ab") << false << QStringLiteral("aB") << true;
        QTest::newRow("longer than the text")
            << QStringLiteral("abcd") << false << QStringLiteral("abc") << false;
        // A partial match of "aa" must be retried one position later for "aab" to be found at the
        // end of "aaaaab".
        QTest::newRow("overlapping repeats")
            << QStringLiteral("aab") << false << QStringLiteral("aaaaab") << true;
        QTest::newRow("last byte repeats")
            << QStringLiteral("kakka") << false << QStringLiteral("kakkakakkA") << true;
        QTest::newRow("near miss")
            << QStringLiteral("quokka") << false << QStringLiteral("quokk quokkb uokka") << false;
        // "[" and "{" differ only in the same bit as upper and lower case ASCII letters, but they
        // are not letters and must not be folded; the same holds for "@" and "`".
        QTest::newRow("not letters folded")
            << QStringLiteral("[") << false << QStringLiteral("{") << false;
        QTest::newRow("@ is not `") << QStringLiteral("@") << false << QStringLiteral("`") << false;
        QTest::newRow("one character")
            << QStringLiteral("Z") << false << QStringLiteral("xyz") << true;
        // The needle of 300 "a" fails after 299 matching "A" and must be found in the final run of
        // 300.
        QTest::newRow("long needle")
            << QString(300, QLatin1Char('a')) << false
            << QString(299, QLatin1Char('A')) + QStringLiteral("b") + QString(300, QLatin1Char('A'))
            << true;
        QTest::newRow("exact keeps case")
            << QStringLiteral("Abc") << true << QStringLiteral("abc") << false;
        QTest::newRow("exact") << QStringLiteral("\u00e9t\u00e9") << true
                               << QStringLiteral("l'\u00e9t\u00e9") << true;
        // Folding maps one character to one character, so "ß" does not become "ss" and does not
        // match STRASSE.
        QTest::newRow("sharp s stays itself")
            << QStringLiteral("\u00df") << false << QStringLiteral("STRASSE") << false;
        QTest::newRow("Greek sigma forms")
            << QStringLiteral("\u03a3") << false << QStringLiteral("\u03c3") << true;
        // Accents are not removed: "é" matches neither "E" nor "e".
        QTest::newRow("accented needle, plain text")
            << QStringLiteral("\u00e9") << false << QStringLiteral("E e") << false;
        QTest::newRow("Kelvin sign as the needle")
            << QStringLiteral("\u212a") << false << QStringLiteral("10 K") << true;
        // The long s (U+017F) folds to s, so a plain ASCII needle still finds it.
        QTest::newRow("ASCII text beside the long s")
            << QStringLiteral("s") << false << QStringLiteral("\u017f") << true;
    }

    void matcher()
    {
        QFETCH(QString, needle);
        QFETCH(bool, exact);
        QFETCH(QString, text);
        QFETCH(bool, found);
        const TextMatcher m(needle, exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
        QCOMPARE(m.contains(utf8(text)), found);
        // The UTF-8 and QStringView overloads must give the same answer on each row.
        QCOMPARE(m.contains(QStringView(text)), found);
    }

    // An empty buffer counts as ASCII. A single byte 0xC3 placed anywhere, from the first byte to
    // the last, makes the buffer non-ASCII.
    void asciiDetection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("long ascii") << QByteArray(100, 'a') << true;
        for (int at : {0, 7, 8, 31, 32, 63, 99}) {
            QByteArray b(100, 'a');
            b[at] = char(0xC3);
            QTest::addRow("high byte at %d", at) << b << false;
        }
    }

    void asciiDetection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ascii);
        // The string_view is built from the pointer and the size, so every byte of the QByteArray
        // is checked.
        QCOMPARE(TextMatcher::isAscii(std::string_view(bytes.constData(), size_t(bytes.size()))),
                 ascii);
    }
};

// Provides main without a GUI application, since no window is used; the moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstMessageSearch)
#include "tst_messagesearch.moc"
