#include "ToolCommand.h"

#include <cstdio>

namespace bf::tool {

static QList<ToolCommand> &registry()
{
    static QList<ToolCommand> list;
    return list;
}

bool registerCommand(const ToolCommand &command)
{
    registry().append(command);
    return true;
}

const QList<ToolCommand> &commands() { return registry(); }

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeOut(const QString &text) { writeOut(text.toUtf8()); }

void writeErr(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int usageError(const QString &name)
{
    for (const ToolCommand &c : commands()) {
        if (c.name == name) {
            writeErr(QStringLiteral("usage: bfmail-tool %1 %2").arg(c.name, c.usage));
            return 2;
        }
    }
    writeErr(QStringLiteral("usage: bfmail-tool COMMAND ARGS..."));
    return 2;
}

} // namespace bf::tool
