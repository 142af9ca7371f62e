#pragma once

#include "common/ui/ExecHook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace bf
{

class Dialogs;
class TAdrBookFrm;
class TDataForm;

// Picking recipients from the address book for one recipients field (the
// buttons beside To, cc and Bcc): the field's addresses become the window's
// recipients list, and after OK the list, joined by ",", becomes the field's
// text (an empty list empties it). After Cancel the field is left as it was;
// changes made to the address book itself are kept either way.
class AddressBookPicker
{
public:
    AddressBookPicker(TDataForm &data, Dialogs &dialogs, QString programFolder);

    // Shows the address book for a field holding `fieldText` and returns the
    // field's new text: the recipients list after OK, `fieldText` unchanged
    // after Cancel. A store error is shown in the general error box and
    // leaves the text unchanged.
    QString pick(const QString &fieldText, QWidget *parent = nullptr);
    // The same on recipients already split: the recipients list after OK,
    // std::nullopt after Cancel or a store error.
    std::optional<QStringList> pickRows(const QStringList &recipients, QWidget *parent = nullptr);
    // The same for a line edit, whose text is replaced after OK.
    void pickInto(QLineEdit *field);

    // How the address book window is shown; tests work the window and
    // return QDialog::Accepted or Rejected without an event loop. The hook is
    // handed on to the window for its entry dialog.
    void setExecHook(std::function<int(TAdrBookFrm &)> hook) { m_exec = std::move(hook); }
    void setEntryExecHook(ExecHook hook) { m_entryExec = std::move(hook); }

private:
    TDataForm &m_data;
    Dialogs &m_dialogs;
    QString m_programFolder;
    std::function<int(TAdrBookFrm &)> m_exec;
    ExecHook m_entryExec;
};

} // namespace bf
