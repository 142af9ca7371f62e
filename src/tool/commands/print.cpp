// bfmail-tool print DIR MAILBOX ID --pdf FILE [--page-size NAME]: lays the
// message out as Print does and writes the pages as a PDF.
// bfmail-tool export DIR MAILBOX ID FILE [--rtf]: writes what the viewer's
// text pane shows as Save does.
#include "common/Error.h"
#include "reading/MessageFileSaver.h"
#include "reading/MessagePrintJob.h"
#include "reading/MessageViewer.h"
#include "reading/render/PrintJobRenderer.h"
#include "settings/Settings.h"
#include "store/MailboxNames.h"
#include "store/TDataForm.h"
#include "tool/ToolCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>

using namespace bf;

namespace
{

// What load hands to print and export. The Arial 8 defaults apply only when the settings name no
// font family.
struct Loaded {
    ShownMessage shown;
    QString fontFamily = QStringLiteral("Arial");
    int fontSize = 8;
};

// The message as the viewer shows it, without marking it read.
Loaded load(const QString &folder, const QString &mailbox, const QString &id)
{
    // The existence check comes first, so that TDataForm cannot create a new store for a wrong
    // folder.
    if (!QFileInfo::exists(QDir(folder).filePath(TDataForm::databaseFileName())))
        throw Error(QStringLiteral("There is no store in the folder %1.").arg(folder));
    TDataForm data(folder);
    // A blank mailbox name is rejected before its table is looked up.
    if (trimmedName(mailbox).isEmpty() || !data.database().tableExists(mailboxTableName(mailbox)))
        throw Error(QStringLiteral("There is no mailbox \"%1\" in the store.").arg(mailbox));
    const Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));
    Loaded loaded;
    MessageViewer viewer(data, settings);
    // StatusUpdate::Leave shows the message without changing its read status.
    loaded.shown = viewer.show(mailbox, id, 0, MessageViewer::StatusUpdate::Leave);
    if (!loaded.shown.found)
        throw Error(QStringLiteral("There is no message %1 in the mailbox %2.").arg(id, mailbox));
    // The size is read only when a family is set. FontT "Verdana" with no FontS gives Verdana 10.
    // No FontT gives Arial 8, even when FontS is set.
    const QString font =
        settings.readString(QStringLiteral("ApplicationOpt"), QStringLiteral("FontT"), QString())
            .trimmed();
    if (!font.isEmpty()) {
        loaded.fontFamily = font;
        loaded.fontSize =
            settings.readInteger(QStringLiteral("ApplicationOpt"), QStringLiteral("FontS"), 10);
    }
    return loaded;
}

// Walks every page-size id from 0 to LastPageSize and skips invalid ones. A size matches when its
// key or its name equals NAME in any case, so "a4" finds A4. The first match in id order wins; no
// match gives nullopt.
std::optional<QPageSize> pageSizeNamed(const QString &name)
{
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
        const QPageSize size{QPageSize::PageSizeId(i)};
        if (size.isValid() && (size.key().compare(name, Qt::CaseInsensitive) == 0 ||
                               size.name().compare(name, Qt::CaseInsensitive) == 0))
            return size;
    }
    return std::nullopt;
}

} // namespace

// Output: the number of pages, alone on a line.
static int print(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("print"),
                           QStringLiteral("Writes the print job of message ID of MAILBOX in the "
                                          "program folder DIR as a PDF file and prints its number "
                                          "of pages."));
    line.addOption(QStringLiteral("pdf"), QStringLiteral("FILE"),
                   QStringLiteral("The PDF file to write."));
    line.addOption(QStringLiteral("page-size"), QStringLiteral("NAME"),
                   QStringLiteral("The paper: A4 (the default), Letter, Legal, A5, ..."));
    if (const std::optional<int> rc = line.parse(args, 3, 3))
        return *rc;
    // The --pdf check comes before the store is opened, so a usage mistake touches nothing.
    if (!line.isSet(QStringLiteral("pdf")))
        return line.usageError(QStringLiteral("--pdf FILE is required."));
    // Holding A4 in the optional lets one dereference serve both the default and a named size.
    std::optional<QPageSize> size = QPageSize(QPageSize::A4);
    if (line.isSet(QStringLiteral("page-size"))) {
        size = pageSizeNamed(line.value(QStringLiteral("page-size")));
        if (!size)
            return line.usageError(QStringLiteral("Unknown page size \"%1\".")
                                       .arg(line.value(QStringLiteral("page-size"))));
    }
    const QString mailbox = line.positional().at(1);
    // load throws for a missing store, mailbox or message, before any PDF writer is made.
    const Loaded loaded = load(line.positional().at(0), mailbox, line.positional().at(2));
    const MessagePrintJob job =
        MessagePrintJob::forMessage(QStringLiteral("Mailbox: ") + mailbox, loaded.shown.headerText,
                                    loaded.shown.bodyLines, loaded.shown.htmlBuffer);

    const QString file = line.value(QStringLiteral("pdf"));
    QPdfWriter writer(file);
    writer.setTitle(job.title);
    // The writer is given 300 dots per inch, and the renderer lays out the pages in those units.
    writer.setResolution(300);
    writer.setPageSize(*size);
    PrintJobRenderer renderer(job);
    // The renderer returns the number of pages it wrote, and that number is the command's only
    // output.
    const int pages = renderer.print(writer, QDir::toNativeSeparators(file));
    tool::writeOut(QString::number(pages) + QLatin1Char('\n'));
    return 0;
}

// Writes paneLines, the viewer's text pane, rather than the bodyLines used for printing. The font
// from load is passed in both formats.
static int exportMessage(const QStringList &args)
{
    tool::CommandLine line(QStringLiteral("export"),
                           QStringLiteral("Writes the viewer's text of message ID of MAILBOX in "
                                          "the program folder DIR to FILE, as UTF-8 text or, "
                                          "with --rtf, as a rich-text document."));
    line.addFlag(QStringLiteral("rtf"), QStringLiteral("Write a rich-text document."));
    if (const std::optional<int> rc = line.parse(args, 4, 4))
        return *rc;
    const Loaded loaded =
        load(line.positional().at(0), line.positional().at(1), line.positional().at(2));
    // --rtf selects rich text, and plain text is the default. An error thrown while writing leaves
    // this function as an Error.
    MessageFileSaver::write(line.positional().at(3), loaded.shown.paneLines,
                            line.isSet(QStringLiteral("rtf")) ? MessageFileSaver::Format::RichText
                                                              : MessageFileSaver::Format::PlainText,
                            loaded.fontFamily, loaded.fontSize);
    return 0;
}

BF_TOOL_COMMAND("print", "DIR MAILBOX ID --pdf FILE [--page-size NAME]", print);
BF_TOOL_COMMAND("export", "DIR MAILBOX ID FILE [--rtf]", exportMessage);
