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
    if (args.size() != 1)
        return bf::tool::usageError(QStringLiteral("html2text"));
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly))
        throw bf::Error(
            QStringLiteral("Cannot read \"%1\": %2.").arg(args.first(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw bf::Error(
            QStringLiteral("Cannot read \"%1\": %2.").arg(args.first(), file.errorString()));
    bf::tool::writeOut(bf::htmlToText(QString::fromUtf8(bytes)).toUtf8());
    return 0;
}

} // namespace

BF_TOOL_COMMAND("html2text", "FILE", html2text);
