#pragma once

#include "settings/AccountRecord.h"

#include <QWidget>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace bf
{

// The account fields shared by the Accounts page of the Options dialog and the
// account editor: names, address, login, password with its "Hide password when
// typing" box, servers, ports, server type and SSL. The two windows differ only
// in two captions and in what they do with the fields.
class AccountFieldsForm : public QWidget
{
    Q_OBJECT
public:
    AccountFieldsForm(const QString &passwordCaption, const QString &outgoingPortCaption,
                      QWidget *parent = nullptr);

    // Puts a record into the fields; the password field gets the clear text.
    void setRecord(const AccountRecord &account, const QString &clearPassword);
    // The fields as a record; `password` holds the password field scrambled.
    // The texts are taken exactly as typed.
    AccountRecord record() const;

    bool isPop() const;

    // The layout, so that a window can add rows of its own.
    QFormLayout *formLayout() const { return m_form; }

    QLineEdit *realName = nullptr;
    QLineEdit *email = nullptr;
    QLineEdit *userName = nullptr;
    QLineEdit *password = nullptr;
    QCheckBox *hidePassword = nullptr;
    QLineEdit *incomingServer = nullptr;
    QLineEdit *outgoingServer = nullptr;
    QLineEdit *incomingPort = nullptr;
    QLineEdit *outgoingPort = nullptr;
    QRadioButton *pop = nullptr;
    QRadioButton *imap = nullptr;
    QLabel *imapNote = nullptr;
    QCheckBox *useSsl = nullptr;

private:
    QFormLayout *m_form = nullptr;
};

} // namespace bf
