#include "AddressBookCommands.h"

#include "addressbook/AddressBook.h"
#include "addressbook/ui/RecipientCompleter.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/TNewMessageFrm.h"
#include "reading/ui/TMainForm.h"

namespace bf
{

AddressBookCommands::AddressBookCommands(TMainForm &main)
    : MainController(main), m_picker(main.data(), main.dialogs(), main.programFolder())
{
    setObjectName(QStringLiteral("addressBookCommands"));
    // The buttons beside To, cc and Bcc of every composer open the address
    // book, and the three fields complete from it while the user types.
    if (ComposeController *compose = ComposeController::of(main)) {
        ComposerHooks &hooks = compose->hooks();
        hooks.addressBook = [this](TNewMessageFrm &composer, const QStringList &recipients) {
            return m_picker.pickRows(recipients, &composer);
        };
        hooks.shown = [this, shown = hooks.shown](TNewMessageFrm &composer) {
            if (shown)
                shown(composer);
            for (QLineEdit *field : {composer.toField(), composer.ccField(), composer.bccField()})
                attachCompleter(field);
        };
    }
}

AddressBookCommands *AddressBookCommands::of(const TMainForm &main)
{
    return main.findChild<AddressBookCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

RecipientCompleter *AddressBookCommands::attachCompleter(QLineEdit *field)
{
    TDataForm &data = m_main.data();
    return RecipientCompleter::attach(field, [&data] {
        // A store that cannot be read offers nothing rather than interrupting
        // the typing with an error.
        try {
            return AddressBook(data).completions();
        } catch (...) {
            return QStringList();
        }
    });
}

} // namespace bf
