// bfmail-tool html2text FILE: the text the program shows for an HTML body.
#include "common/Error.h"
#include "reading/HtmlToText.h"
#include "tool/ToolCommand.h"

#include <QFile>

namespace
{

// Reads FILE as UTF-8 (the store's encoding) and writes its conversion to
// standard output, byte for byte as the conversion returns it. A file that
// cannot be read is an error and nothing is written.
int html2text(const QStringList &args)
{
    bf::tool::CommandLine line(QStringLiteral("html2text"),
                               QStringLiteral("Prints the text the program shows for the HTML "
                                              "body in FILE (UTF-8)."));
    if (const std::optional<int> rc = line.parse(args, 1, 1))
        return *rc;
    const QString path = line.positional().first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw bf::Error(
            QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw bf::Error(
            QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString()));
    bf::tool::writeOut(bf::htmlToText(QString::fromUtf8(bytes)).toUtf8());
    return 0;
}

} // namespace

BF_TOOL_COMMAND("html2text", "FILE", html2text);
