#pragma once

#include "common/ui/ExecHook.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace bf
{

class Dialogs;
class Settings;

// The "Shortcuts" page of the Options dialog: the 28 menu commands with their
// shortcut texts, changed one at a time with "Change..". A shortcut that any
// row already holds is refused.
class OptionsShortcutsPage : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsShortcutsPage(Dialogs &dialogs, QWidget *parent = nullptr);

    void setExecHook(ExecHook hook) { m_exec = std::move(hook); }

    void fill(const Settings &settings);
    // Writes all 28 rows, trimmed, under their positions.
    void write(Settings &settings) const;

    // Opens the shortcut editor for the selected row.
    void changeShortcut();

    QStringList rows() const;
    QTreeWidget *list() const { return m_list; }
    QPushButton *changeButton() const { return m_change; }

private:
    Dialogs &m_dialogs;
    ExecHook m_exec;
    QTreeWidget *m_list;
    QPushButton *m_change;
};

} // namespace bf
