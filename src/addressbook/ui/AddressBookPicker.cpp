/*
 * Shows the address-book window over one field's recipients and hands back the chosen list, either
 * as split rows or as joined field text. pick and pickInto both go through pickRows, which builds
 * a new AddressBook and window on every call.
 */
#include "AddressBookPicker.h"

#include "addressbook/AddressBook.h"
#include "addressbook/RecipientField.h"
#include "addressbook/ui/TAdrBookFrm.h"
#include "common/ui/WidgetDialogs.h"

#include <QLineEdit>

#include <memory>

namespace bf
{

AddressBookPicker::AddressBookPicker(TDataForm &data, Dialogs &dialogs, QString programFolder)
    : m_data(data), m_dialogs(dialogs), m_programFolder(std::move(programFolder))
{
}

QString AddressBookPicker::pick(const QString &fieldText, QWidget *parent)
{
    const std::optional<QStringList> rows = pickRows(RecipientField::split(fieldText), parent);
    return rows ? RecipientField::join(*rows) : fieldText;
}

std::optional<QStringList> AddressBookPicker::pickRows(const QStringList &recipients,
                                                       QWidget *parent)
{
    std::optional<QStringList> result;
    // result is set only when the window is accepted; any other outcome leaves std::nullopt.
    runCommand(m_dialogs, [&] {
        AddressBook book(m_data);
        TAdrBookFrm window(book, m_dialogs, m_programFolder, parent);
        window.setExecHook(m_entryExec);
        window.setRecipients(recipients);
        // The test hook, when set, takes the place of exec.
        const int answer = m_exec ? m_exec(window) : window.exec();
        if (answer == QDialog::Accepted)
            result = window.recipients();
    });
    return result;
}

void AddressBookPicker::pickInto(QLineEdit *field)
{
    const QString before = field->text();
    const QString after = pick(before, field);
    // An unchanged text, as after Cancel, is not written back to the field.
    if (after != before)
        field->setText(after);
}

} // namespace bf
