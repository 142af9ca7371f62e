// bfmail-tool find DIR --text TEXT (--in FIELD[,FIELD...] | --mailbox N --place N --criterion N):
// the quick find (fields Date, Subject, From, To, Body, Cc) or the find
// dialog's search by its three list positions. One tab-separated line per
// hit: the eight cells of the results window (Mailbox, Status, From, To,
// Subject, Sent at, Attach, Msg size) and the message's ID. No hit: the
// program's message on standard error and exit code 1; a refused search:
// its message and exit code 2. A mailbox that cannot be searched is named on
// standard error and passed over.
#include "common/Error.h"
#include "search/MessageSearch.h"
#include "search/SearchHit.h"
#include "search/SearchRequest.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

using namespace bf;

static int findCommand(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("search text"),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption in(QStringLiteral("in"), QStringLiteral("quick-find fields"),
                                QStringLiteral("FIELDS"));
    const QCommandLineOption mailbox(QStringLiteral("mailbox"), QStringLiteral("mailbox index"),
                                     QStringLiteral("INDEX"));
    const QCommandLineOption place(QStringLiteral("place"), QStringLiteral("place index"),
                                   QStringLiteral("INDEX"));
    const QCommandLineOption criterion(QStringLiteral("criterion"),
                                       QStringLiteral("criterion index"), QStringLiteral("INDEX"));
    parser.addOptions({text, in, mailbox, place, criterion});
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("program folder"));
    if (!parser.parse(QStringList{QStringLiteral("find")} + args))
        return tool::usageError(QStringLiteral("find"));
    const QStringList pos = parser.positionalArguments();
    const bool quick = parser.isSet(in);
    const bool dialog = parser.isSet(mailbox) || parser.isSet(place) || parser.isSet(criterion);
    if (pos.size() != 1 || !parser.isSet(text) || quick == dialog)
        return tool::usageError(QStringLiteral("find"));

    SearchRequest request;
    if (quick) {
        SearchRequest::Fields fields;
        for (const QString &f : parser.value(in).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const SearchRequest::Field field = SearchRequest::fieldOfCaption(f.trimmed());
            if (!field) {
                tool::writeErr(
                    QStringLiteral("Unknown field \"%1\"; the fields are %2.")
                        .arg(f, SearchRequest::fieldCaptions().join(QLatin1String(", "))));
                return 2;
            }
            fields |= field;
        }
        request = SearchRequest::quickFind(parser.value(text), fields);
    } else {
        bool okM = false, okP = false, okC = false;
        const int m = parser.value(mailbox).isEmpty() ? 0 : parser.value(mailbox).toInt(&okM);
        const int p = parser.value(place).isEmpty() ? SearchRequest::HeadersAndBody
                                                    : parser.value(place).toInt(&okP);
        const int c = parser.value(criterion).isEmpty() ? 0 : parser.value(criterion).toInt(&okC);
        if ((parser.isSet(mailbox) && (!okM || m < 0)) ||
            (parser.isSet(place) && (!okP || p < 0 || p > SearchRequest::AttachmentName)) ||
            (parser.isSet(criterion) && (!okC || c < 0 || c > SearchRequest::DoesNotMatch)))
            return tool::usageError(QStringLiteral("find"));
        request = SearchRequest::findDialog(parser.value(text), m, p, c);
    }
    if (const auto refusal = request.refusal()) {
        tool::writeErr(*refusal);
        return 2;
    }

    const QString &folder = pos.at(0);
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no message store in \"%1\".").arg(folder));
    TDataForm data(folder);
    MessageSearch search(data, request);
    const QChar tab = QLatin1Char('\t');
    bool more = true;
    while (more) {
        more = search.step();
        for (const MessageSearch::Skipped &s : search.takeSkipped())
            tool::writeErr(QStringLiteral("The mailbox \"%1\" could not be searched: %2")
                               .arg(s.mailbox, s.message));
        QString out;
        for (const SearchHit &hit : search.takeHits())
            out += hit.cells().join(tab) + tab + hit.idText() + QLatin1Char('\n');
        tool::writeOut(out);
    }
    if (search.hitCount() == 0) {
        tool::writeErr(SearchRequest::noResultsMessage());
        return 1;
    }
    return 0;
}

BF_TOOL_COMMAND("find",
                "DIR --text TEXT (--in FIELD[,FIELD...] | --mailbox INDEX --place INDEX "
                "--criterion INDEX)",
                findCommand);
