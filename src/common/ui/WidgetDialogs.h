#pragma once

#include "common/Dialogs.h"

#include <functional>

class QWidget;

namespace bf {

// The real answers to bf::Dialogs: Qt message boxes, input dialogs and file
// dialogs, parented to the window given at construction.
class WidgetDialogs : public Dialogs {
public:
    explicit WidgetDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    Button message(const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    std::optional<QString> prompt(const QString &text, const QString &caption,
                                  const QString &initial, bool password) override;
    QString openFile(const QString &caption, const QString &folder, const QString &filter) override;
    QStringList openFiles(const QString &caption, const QString &folder,
                          const QString &filter) override;
    QString saveFile(const QString &caption, const QString &suggested,
                     const QString &filter) override;
    SaveChoice saveFileAs(const QString &caption, const QString &suggested,
                          const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
    // Answered with the program's password prompt (TPasswordEnterFrm).
    std::optional<QString> enterPassword(const QString &information) override;

private:
    QWidget *m_parent;
};

// Runs one user command; a bf::Error (or any std::exception) thrown out of it
// is shown in the general error box: the error's text, the application title
// as caption and the error icon. The program then waits for the next action.
void runCommand(Dialogs &dialogs, const std::function<void()> &command);

} // namespace bf
