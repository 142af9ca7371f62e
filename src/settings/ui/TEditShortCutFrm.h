#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace bf
{

// The shortcut editor ("Change shortcut"): shows a command's current shortcut
// and takes the new one as text ("Ctrl+N", "^N", "Shift+F5", ...).
class TEditShortCutFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditShortCutFrm(QWidget *parent = nullptr);

    // Shows the old text ("NONE SPESIFIED" when it is blank) and presets the
    // edit box with it, trimmed.
    void setOldShortcut(const QString &text);
    // The edit box's text as typed.
    QString newShortcut() const;

    QLabel *oldShortcutLabel() const { return m_old; }
    QLineEdit *newShortcutEdit() const { return m_new; }

private:
    QLabel *m_old;
    QLineEdit *m_new;
};

} // namespace bf
