#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace bf
{

// The password prompt ("Enter password"): one line of information, a masked
// edit box with a "Hide" box that shows the typed text when unticked, and
// OK / Cancel.
class TPasswordEnterFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordEnterFrm(QWidget *parent = nullptr);

    static QString defaultInformation()
    {
        return QStringLiteral(
            "For security reasons please enter the password for this email account. ");
    }

    void setInformation(const QString &text);
    QString information() const;
    // The text as typed.
    QString password() const;

    struct Controls {
        QLabel *information = nullptr;
        QLineEdit *password = nullptr;
        QCheckBox *hide = nullptr;
    };
    const Controls &controls() const { return m_ui; }

private:
    Controls m_ui;
};

} // namespace bf
