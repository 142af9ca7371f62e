#pragma once

#include "addressbook/ui/AddressBookPicker.h"
#include "reading/ui/MainController.h"

class QLineEdit;

namespace bf
{

class RecipientCompleter;

// The address book's part of the main window. It adds no menu item: the
// address book is reached from the recipients fields of the windows that
// write messages, which ask the main window's instance for the picker and
// the completer:
//     AddressBookCommands::of(main)->picker().pickInto(toField);
//     AddressBookCommands::of(main)->attachCompleter(toField);
class AddressBookCommands : public MainController
{
    Q_OBJECT
public:
    explicit AddressBookCommands(TMainForm &main);

    // The main window's instance.
    static AddressBookCommands *of(const TMainForm &main);

    AddressBookPicker &picker() { return m_picker; }
    // Completion from the address book for a recipients field.
    RecipientCompleter *attachCompleter(QLineEdit *field);

private:
    AddressBookPicker m_picker;
};

} // namespace bf
