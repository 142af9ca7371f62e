// bfmail-tool mailto-parse URL|-: the fields a mailto link fills in the
// composer, one block each: To:, Cc:, Bcc: (addresses joined by ","),
// Subject:, then Body: and the body's lines. "-" reads the link from standard
// input (an argument is limited in length; a link with a long body is not).
#include "common/Error.h"
#include "compose/MailtoLink.h"
#include "tool/ToolCommand.h"

#include <QFile>

#include <cstdio>

using namespace bf;

static int mailtoParseCommand(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("mailto-parse"),
                           QStringLiteral("Prints the To, Cc, Bcc, Subject and body that the "
                                          "mailto link URL fills in a new message; \"-\" reads "
                                          "the link from standard input."));
    if (const std::optional<int> rc = line.parse(args, 1, 1))
        return *rc;
    QString url = line.positional().at(0);
    if (url == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read standard input."));
        url = QString::fromUtf8(in.readAll());
    }
    MailtoLink link;
    QString error;
    if (!MailtoLink::parse(url, link, error))
        throw Error(error);
    const QString sep = QStringLiteral(",");
    QString out = QStringLiteral("To: ") + link.to.join(sep) + QLatin1Char('\n') +
                  QStringLiteral("Cc: ") + link.cc.join(sep) + QLatin1Char('\n') +
                  QStringLiteral("Bcc: ") + link.bcc.join(sep) + QLatin1Char('\n') +
                  QStringLiteral("Subject: ") + link.subject + QLatin1Char('\n') +
                  QStringLiteral("Body:\n");
    if (!link.body.isEmpty()) {
        out += link.body;
        if (!link.body.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
    }
    tool::writeOut(out);
    return 0;
}

BF_TOOL_COMMAND("mailto-parse", "URL|-", mailtoParseCommand);
