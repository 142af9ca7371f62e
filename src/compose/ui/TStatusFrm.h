#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace bf
{

// The small window shown while a message is being sent: caption "Status",
// the text "Sending mail. Please wait.." and a "Cancel" button that only
// closes this window (the send goes on). It stays on top and is not modal.
class TStatusFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TStatusFrm(QWidget *parent = nullptr);

    QLabel *statusText() const { return m_text; }
    QPushButton *button() const { return m_button; }

    // "Mail sent successfully!", and the button becomes "OK".
    void showSent();

private:
    QLabel *m_text;
    QPushButton *m_button;
};

} // namespace bf
