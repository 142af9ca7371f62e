#include "AddressBookCommands.h"

#include "addressbook/AddressBook.h"
#include "addressbook/ui/RecipientCompleter.h"
#include "reading/ui/TMainForm.h"

namespace bf
{

AddressBookCommands::AddressBookCommands(TMainForm &main)
    : MainController(main), m_picker(main.data(), main.dialogs(), main.programFolder())
{
    setObjectName(QStringLiteral("addressBookCommands"));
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
