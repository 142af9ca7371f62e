#pragma once

#include "addressbook/AddressBookEntry.h"

#include <QDialog>

class QLineEdit;

namespace bf
{

// The address-book entry dialog ("Address book entry"): the seven fields of
// one entry in labelled edit boxes, "Cancel" and "OK". It only shows and
// returns the fields; the address book stores them.
class TNewAdrBookEntryFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewAdrBookEntryFrm(QWidget *parent = nullptr);

    void setEntry(const AddressBookEntry &entry);
    // The seven fields as typed (id 0).
    AddressBookEntry entry() const;

    QLineEdit *nameEdit;
    QLineEdit *emailEdit;
    QLineEdit *urlEdit;
    QLineEdit *adressEdit;
    QLineEdit *phoneEdit;
    QLineEdit *faxEdit;
    QLineEdit *otherEdit;
};

} // namespace bf
