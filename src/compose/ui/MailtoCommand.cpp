/*
 * Turns a mailto URL into composer fields, joining each recipient list into one field text, and
 * opens them in the main window's one-shot composer. A link that fails to parse gets a warning
 * with the parser's reason and then an empty composer. Without a compose controller nothing
 * happens.
 */
#include "compose/ui/MailtoCommand.h"

#include "addressbook/RecipientField.h"
#include "common/Dialogs.h"
#include "compose/MailtoLink.h"
#include "compose/ui/ComposeController.h"
#include "reading/ui/TMainForm.h"

namespace bf
{

void openMailtoLink(TMainForm &main, const QString &url)
{
    ComposeController *compose = ComposeController::of(main);
    if (!compose)
        return;
    MailtoLink link;
    QString error;
    TNewMessageFrm::Fields fields;
    if (MailtoLink::parse(url, link, error)) {
        fields.to = RecipientField::join(link.to);
        fields.cc = RecipientField::join(link.cc);
        fields.bcc = RecipientField::join(link.bcc);
        fields.subject = link.subject;
        fields.body = link.body;
    } else {
        main.dialogs().message(error + QStringLiteral("\n\nAn empty message is opened instead."),
                               applicationTitle(), Dialogs::Icon::Warning, Dialogs::Ok);
    }
    compose->oneShot(fields);
}

} // namespace bf
