#pragma once

#include "common/Dialogs.h"

namespace bf::tool
{

// The dialogs of a command-line run: every message box is printed (errors to
// standard error, the rest to standard output) and answered with OK. Nothing
// is ever agreed to on the user's behalf: a question is answered No, a
// prompt and a file chooser are cancelled.
class ConsoleDialogs : public Dialogs
{
public:
    Button message(const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    std::optional<QString> prompt(const QString &text, const QString &caption,
                                  const QString &initial, bool password) override;
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

} // namespace bf::tool
