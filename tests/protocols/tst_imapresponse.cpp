/*
 * Data-driven Qt tests for the bf::ImapResponse helpers that parse server lines and quote client
 * arguments. Each _data slot builds rows of input and expected result, and its test slot runs one
 * helper per row: greeting and tagged status lines, literal sizes, EXISTS counts, argument
 * quoting, FETCH item extraction and capability lists. Rows that expect a failure carry -1 or a
 * malformed flag, and the test slot then requires a bf::Error instead of a result. FETCH rows
 * first replay raw bytes through a FakeConnection in readFetch, so fetchItem sees the lines and
 * literals the client would collect.
 */
#include "FakeConnection.h"
#include "common/Error.h"
#include "protocols/ImapResponse.h"

#include <QTest>

using namespace bf::ImapResponse;

// Registers std::optional<QByteArray> with Qt's meta-type system so addColumn and QFETCH can carry
// it in the fetchItem table.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestImapResponse : public QObject
{
    Q_OBJECT

private slots:
    void greeting_data();
    void greeting();
    void tagged_data();
    void tagged();
    void literal_data();
    void literal();
    void exists_data();
    void exists();
    void argument_data();
    void argument();
    void fetchItem_data();
    void fetchItem();
    void capabilities_data();
    void capabilities();
};

void TestImapResponse::greeting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("status"); // -1: unrecognized
    QTest::addColumn<QByteArray>("text");
    // The expected text is everything after the status word, a bracketed response code included.
    QTest::newRow("ok") << QByteArray("* OK [CAPABILITY IMAP4rev1] Dovecot ready.")
                        << int(Status::Ok) << QByteArray("[CAPABILITY IMAP4rev1] Dovecot ready.");
    QTest::newRow("preauth") << QByteArray("* PREAUTH welcome") << int(Status::Preauth)
                             << QByteArray("welcome");
    // The status word is matched regardless of case, so "ok" still gives Status::Ok.
    QTest::newRow("lower case") << QByteArray("* ok hi") << int(Status::Ok) << QByteArray("hi");
    QTest::newRow("no") << QByteArray("* NO go away") << int(Status::No) << QByteArray("go away");
    // A status word with nothing after it yields an empty text rather than an error.
    QTest::newRow("bad") << QByteArray("* BAD") << int(Status::Bad) << QByteArray();
    QTest::newRow("bye") << QByteArray("* BYE full") << int(Status::Bye) << QByteArray("full");
    // A line not starting with "* ", an unknown word after it, and a tagged line are all rejected
    // by parseGreeting.
    QTest::newRow("pop3 greeting") << QByteArray("+OK POP3 ready") << -1 << QByteArray();
    QTest::newRow("unknown word") << QByteArray("* HELLO") << -1 << QByteArray();
    QTest::newRow("tagged") << QByteArray("C1 OK") << -1 << QByteArray();
}

void TestImapResponse::greeting()
{
    QFETCH(QByteArray, line);
    QFETCH(int, status);
    QFETCH(QByteArray, text);
    // A row with status -1 must take the catch path; a row expecting a status that throws also
    // lands there and fails on the -1 comparison.
    try {
        const StatusLine s = parseGreeting(line);
        QCOMPARE(int(s.status), status);
        QCOMPARE(s.text, text);
    } catch (const bf::Error &e) {
        QCOMPARE(status, -1);
        QCOMPARE(e.message(), QStringLiteral("Unrecognized IMAP4 Response Header."));
    }
}

void TestImapResponse::tagged_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<bool>("isTag");
    QTest::addColumn<int>("status"); // -1: unrecognized
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("ok") << QByteArray("C1 OK Logged in") << QByteArray("C1") << true
                        << int(Status::Ok) << QByteArray("Logged in");
    // The tag is matched regardless of case, so "c12" matches "C12", and the status word "no" is
    // recognised as well.
    QTest::newRow("tag case") << QByteArray("c12 no [AUTHENTICATIONFAILED] Authentication failed.")
                              << QByteArray("C12") << true << int(Status::No)
                              << QByteArray("[AUTHENTICATIONFAILED] Authentication failed.");
    QTest::newRow("bad") << QByteArray("C3 BAD Error in IMAP command") << QByteArray("C3") << true
                         << int(Status::Bad) << QByteArray("Error in IMAP command");
    // The tag must be a whole word: "C10" does not match tag "C1", and a bare "C1" with no status
    // is not counted as tagged.
    QTest::newRow("other tag prefix")
        << QByteArray("C10 OK") << QByteArray("C1") << false << -1 << QByteArray();
    QTest::newRow("untagged") << QByteArray("* 3 EXISTS") << QByteArray("C1") << false << -1
                              << QByteArray();
    QTest::newRow("tag alone") << QByteArray("C1") << QByteArray("C1") << false << -1
                               << QByteArray();
    // isTagged accepts this line by its tag alone, so the unknown status word is caught only when
    // parseTagged throws.
    QTest::newRow("unknown status")
        << QByteArray("C2 DONE") << QByteArray("C2") << true << -1 << QByteArray();
}

void TestImapResponse::tagged()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tag);
    QFETCH(bool, isTag);
    QFETCH(int, status);
    QFETCH(QByteArray, text);
    QCOMPARE(isTagged(line, tag), isTag);
    // parseTagged is called only on lines isTagged accepts, so rows with isTag false need no
    // status.
    if (!isTag)
        return;
    try {
        const StatusLine s = parseTagged(line, tag);
        QCOMPARE(int(s.status), status);
        QCOMPARE(s.text, text);
    } catch (const bf::Error &e) {
        QCOMPARE(status, -1);
        QCOMPARE(e.message(), QStringLiteral("Unrecognized IMAP4 Response Header."));
    }
}

void TestImapResponse::literal_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("size"); // -1: none
    // literalSize reads a brace group only at the very end of the line: "{543}" gives 543.
    QTest::newRow("fetch") << QByteArray("* 1 FETCH (RFC822 {543}") << qint64(543);
    // The "+" of a non-synchronizing literal is accepted and ignored, giving 12.
    QTest::newRow("non-synchronizing") << QByteArray("x {12+}") << qint64(12);
    // A zero size is a real literal, which is why the result is an optional and not a plain
    // number.
    QTest::newRow("zero") << QByteArray("x {0}") << qint64(0);
    QTest::newRow("none") << QByteArray("* 1 FETCH (RFC822.HEADER") << qint64(-1);
    // Non-digits, empty braces, or braces not at the end of the line give no size.
    QTest::newRow("not a number") << QByteArray("text {abc}") << qint64(-1);
    QTest::newRow("empty braces") << QByteArray("text {}") << qint64(-1);
    QTest::newRow("brace in middle") << QByteArray("{5} text") << qint64(-1);
}

void TestImapResponse::literal()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, size);
    // value_or(-1) folds "no literal" into the -1 of the size column.
    QCOMPARE(literalSize(line).value_or(-1), size);
}

void TestImapResponse::exists_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("count"); // -1: none
    // Only "* n EXISTS" lines give a count, with EXISTS matched regardless of case; RECENT has the
    // same shape but gives none.
    QTest::newRow("exists") << QByteArray("* 17 EXISTS") << 17;
    QTest::newRow("lower case") << QByteArray("* 0 exists") << 0;
    QTest::newRow("recent") << QByteArray("* 2 RECENT") << -1;
    QTest::newRow("flags") << QByteArray("* FLAGS (\\Seen)") << -1;
    QTest::newRow("ok code") << QByteArray("* OK [UIDVALIDITY 3] UIDs valid") << -1;
}

void TestImapResponse::exists()
{
    QFETCH(QByteArray, line);
    QFETCH(int, count);
    QCOMPARE(existsCount(line).value_or(-1), count);
}

void TestImapResponse::argument_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("literal");
    QTest::addColumn<QByteArray>("wire");
    // Plain values become quoted strings, with literal false.
    QTest::newRow("plain") << QByteArray("alice") << false << QByteArray("\"alice\"");
    QTest::newRow("blank") << QByteArray("john doe") << false << QByteArray("\"john doe\"");
    QTest::newRow("quote and backslash")
        << QByteArray("se cr\"et\\pw") << false << QByteArray("\"se cr\\\"et\\\\pw\"");
    // An empty value becomes "" so the argument still takes its place on the command line.
    QTest::newRow("empty") << QByteArray() << false << QByteArray("\"\"");
    // Bytes above 127, and CR or LF, are not put in a quoted string: the value comes back
    // unchanged with literal set, to be sent as a literal.
    QTest::newRow("eight bit") << QByteArray("p\xc3\xa4ss") << true << QByteArray("p\xc3\xa4ss");
    QTest::newRow("line end") << QByteArray("a\r\nb") << true << QByteArray("a\r\nb");
}

void TestImapResponse::argument()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, literal);
    QFETCH(QByteArray, wire);
    const Argument a = bf::ImapResponse::argument(value);
    QCOMPARE(a.literal, literal);
    QCOMPARE(a.text, wire);
}

// Reads one response from raw server bytes the way the client does (lines,
// and literals by their announced size), one byte at a time.
static Fetch readFetch(const QByteArray &raw)
{
    FakeConnection connection(raw);
    connection.open(QString(), 0, false);
    Fetch fetch;
    // Lines and literals are kept in order, so literal i is the one announced at the end of
    // lines[i].
    fetch.lines.append(connection.readLine());
    // After each line ending in a size, exactly that many bytes are read as a literal, then the
    // line continuing the response; the loop stops at the first line without a size. The "header
    // literal" row reads the FETCH line, 15 bytes, then ")".
    while (const auto size = literalSize(fetch.lines.last())) {
        fetch.literals.append(connection.readBytes(*size));
        fetch.lines.append(connection.readLine());
    }
    return fetch;
}

void TestImapResponse::fetchItem_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<std::optional<QByteArray>>("value");
    QTest::addColumn<bool>("malformed");

    // Exactly 15 bytes, the size announced as {15} below.
    const QByteArray header = "Subject: hi\r\n\r\n";
    QTest::newRow("header literal")
        << "* 1 FETCH (RFC822.HEADER {15}\r\n" + header + ")\r\n"
        << QByteArray("RFC822.HEADER") << std::optional<QByteArray>(header) << false;
    // The literal "ab\r\n)" holds a line end and a ")", so splitting on lines or parentheses would
    // end the item early; only the last ")" closes the list.
    QTest::newRow("flags first (Dovecot on first read)")
        << QByteArray("* 1 FETCH (FLAGS (\\Seen \\Recent) RFC822 {5}\r\nab\r\n))\r\n")
        << QByteArray("RFC822") << std::optional<QByteArray>("ab\r\n)") << false;
    // Items that follow a literal on its continuation line must be skipped without affecting the
    // value.
    QTest::newRow("items after the literal")
        << QByteArray("* 2 FETCH (RFC822 {3}\r\nabc UID 7 FLAGS (\\Seen))\r\n")
        << QByteArray("RFC822") << std::optional<QByteArray>("abc") << false;
    // Item names match regardless of case, and each literal is tied to its own item: "rfc822"
    // gives "whol", not the header's "hh".
    QTest::newRow("two literals")
        << QByteArray("* 2 FETCH (RFC822.HEADER {2}\r\nhh RFC822 {4}\r\nwhol)\r\n")
        << QByteArray("rfc822") << std::optional<QByteArray>("whol") << false;
    // Quoted values come back with their backslash escapes removed.
    QTest::newRow("quoted") << QByteArray("* 3 FETCH (RFC822.HEADER \"a \\\"q\\\" b\")\r\n")
                            << QByteArray("RFC822.HEADER") << std::optional<QByteArray>("a \"q\" b")
                            << false;
    // NIL gives a present but empty value, unlike a missing item.
    QTest::newRow("nil") << QByteArray("* 3 FETCH (RFC822 NIL)\r\n") << QByteArray("RFC822")
                         << std::optional<QByteArray>(QByteArray()) << false;
    // An item that is not in the list gives an empty optional without an error.
    QTest::newRow("missing item") << QByteArray("* 3 FETCH (FLAGS (\\Seen))\r\n")
                                  << QByteArray("RFC822") << std::optional<QByteArray>() << false;
    // Names must match in full: RFC822.HEADER does not count as RFC822.
    QTest::newRow("header name is not body")
        << QByteArray("* 3 FETCH (RFC822.HEADER {1}\r\nx)\r\n") << QByteArray("RFC822")
        << std::optional<QByteArray>() << false;
    // A bracketed section with blanks and parentheses is read as part of one item name, its
    // literal skipped, before RFC822 is found.
    QTest::newRow("section with blanks")
        << QByteArray("* 4 FETCH (BODY[HEADER.FIELDS (FROM)] {2}\r\nab RFC822 \"x\")\r\n")
        << QByteArray("RFC822") << std::optional<QByteArray>("x") << false;
    // A list without its closing parenthesis throws even though the item is simply absent.
    QTest::newRow("unclosed") << QByteArray("* 4 FETCH (FLAGS (\\Seen)\r\n") << QByteArray("RFC822")
                              << std::optional<QByteArray>() << true;
    // An item name with no value after it throws.
    QTest::newRow("item without value")
        << QByteArray("* 4 FETCH (RFC822)\r\n") << QByteArray("RFC822")
        << std::optional<QByteArray>() << true;
}

void TestImapResponse::fetchItem()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, item);
    QFETCH(std::optional<QByteArray>, value);
    QFETCH(bool, malformed);
    const Fetch fetch = readFetch(raw);
    try {
        // A malformed row that returns a value fails at the QVERIFY below; one that throws
        // unexpectedly reports the error message.
        QCOMPARE(bf::ImapResponse::fetchItem(fetch, item), value);
        QVERIFY(!malformed);
    } catch (const bf::Error &e) {
        QVERIFY2(malformed, qPrintable(e.message()));
    }
}

// Registers the optional list type so the capabilities table can hold it.
Q_DECLARE_METATYPE(std::optional<QByteArrayList>)

void TestImapResponse::capabilities_data()
{
    // kind: "response" for an untagged line, "code" for a status text.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<QByteArrayList>>("list");
    using List = std::optional<QByteArrayList>;
    // Capability names come back upper-cased and in server order.
    QTest::newRow("response") << QByteArray("response")
                              << QByteArray("* CAPABILITY IMAP4rev1 UIDPLUS IDLE")
                              << List(QByteArrayList{"IMAP4REV1", "UIDPLUS", "IDLE"});
    QTest::newRow("response, lower case")
        << QByteArray("response") << QByteArray("* capability imap4rev1 uidplus")
        << List(QByteArrayList{"IMAP4REV1", "UIDPLUS"});
    // "* CAPABILITY" with no names gives an empty list, which differs from no match at all.
    QTest::newRow("response, none")
        << QByteArray("response") << QByteArray("* CAPABILITY") << List(QByteArrayList{});
    // The response word must be exactly CAPABILITY; "CAPABILITYX" is some other response.
    QTest::newRow("other response")
        << QByteArray("response") << QByteArray("* CAPABILITYX A") << List();
    QTest::newRow("exists") << QByteArray("response") << QByteArray("* 3 EXISTS") << List();
    // capabilityCode reads a bracketed code at the start of a status text, such as the text of a
    // tagged OK.
    QTest::newRow("code") << QByteArray("code")
                          << QByteArray("[CAPABILITY IMAP4rev1 SASL-IR UIDPLUS] Logged in")
                          << List(QByteArrayList{"IMAP4REV1", "SASL-IR", "UIDPLUS"});
    QTest::newRow("code alone") << QByteArray("code") << QByteArray("[CAPABILITY IMAP4rev1]")
                                << List(QByteArrayList{"IMAP4REV1"});
    QTest::newRow("other code") << QByteArray("code") << QByteArray("[READ-WRITE] Select done")
                                << List();
    QTest::newRow("no code") << QByteArray("code") << QByteArray("Logged in") << List();
    // Without the closing bracket the code is not recognised and nothing is returned.
    QTest::newRow("code not closed")
        << QByteArray("code") << QByteArray("[CAPABILITY IMAP4rev1") << List();
}

void TestImapResponse::capabilities()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, text);
    QFETCH(std::optional<QByteArrayList>, list);
    // kind picks which of the two parsers reads the text.
    QCOMPARE(kind == "response" ? capabilityResponse(text) : capabilityCode(text), list);
}

QTEST_GUILESS_MAIN(TestImapResponse)
#include "tst_imapresponse.moc"
