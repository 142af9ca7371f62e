#pragma once

#include "settings/AccountRecord.h"

#include <QDialog>

namespace bf
{

class AccountFieldsForm;

// The account editor ("Change account settings"), opened for one account from
// the Accounts page. It only shows and returns the fields: no fill-in, no port
// check, no reaction to the server type. The caller writes the record on OK.
class TEditUserAccountFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditUserAccountFrm(QWidget *parent = nullptr);

    void setAccount(int number, const AccountRecord &account, const QString &clearPassword);
    int accountNumber() const { return m_number; }
    // The fields as a record, the password field scrambled as typed (an
    // emptied field gives the empty password).
    AccountRecord account() const;

    AccountFieldsForm *fields() const { return m_fields; }

private:
    AccountFieldsForm *m_fields;
    int m_number = 0;
};

} // namespace bf
