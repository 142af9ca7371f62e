/*
 * Answers the Dialogs calls with modal Qt widgets parented to m_parent: message boxes, input
 * dialogs, file dialogs and the program's own password window. runCommand runs a command and shows
 * any bf::Error or other std::exception it throws in an error box captioned with the application
 * title.
 */
#include "WidgetDialogs.h"

#include "common/Error.h"
#include "settings/ui/TPasswordEnterFrm.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <functional>

namespace bf {

Dialogs::Button WidgetDialogs::message(const QString &text, const QString &caption, Icon icon,
                                       Buttons buttons)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // Each of our button flags is paired with its Qt standard button. The table turns the
    // requested set into Qt's buttons and turns the pressed Qt button back into ours.
    struct Map { Button ours; QMessageBox::StandardButton qt; };
    static const Map map[] = {{Ok, QMessageBox::Ok},       {Cancel, QMessageBox::Cancel},
                              {Yes, QMessageBox::Yes},     {No, QMessageBox::No},
                              {Retry, QMessageBox::Retry}, {Abort, QMessageBox::Abort},
                              {Ignore, QMessageBox::Ignore}};
    QMessageBox::StandardButtons qtButtons;
    for (const Map &m : map)
        if (buttons & m.ours)
            qtButtons |= m.qt;
    box.setStandardButtons(qtButtons);
    const int pressed = box.exec();
    for (const Map &m : map)
        if (pressed == m.qt)
            return m.ours;
    // A result that matches no button in the table falls back to Cancel if offered, then No, then
    // Ok.
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
}

std::optional<QString> WidgetDialogs::prompt(const QString &text, const QString &caption,
                                             const QString &initial, bool password)
{
    bool ok = false;
    const QString value = QInputDialog::getText(m_parent, caption, text,
                                                password ? QLineEdit::Password : QLineEdit::Normal,
                                                initial, &ok);
    // ok is false when the user cancels, which gives nullopt even if text was typed.
    if (!ok)
        return std::nullopt;
    return value;
}

QString WidgetDialogs::openFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
}

QStringList WidgetDialogs::openFiles(const QString &caption, const QString &folder,
                                     const QString &filter)
{
    return QFileDialog::getOpenFileNames(m_parent, caption, folder, filter);
}

QString WidgetDialogs::saveFile(const QString &caption, const QString &suggested,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
}

Dialogs::SaveChoice WidgetDialogs::saveFileAs(const QString &caption, const QString &suggested,
                                              const QString &filter)
{
    QString selected;
    SaveChoice choice;
    choice.file = QFileDialog::getSaveFileName(m_parent, caption, suggested, filter, &selected);
    // The number is the chosen filter's position in the ";;"-separated list, counted from 1. For
    // example, "A (*.a);;B (*.b)" with B chosen gives 2, and a filter that is not found (-1) gives
    // 1.
    choice.filter = qMax(1, int(filter.split(QStringLiteral(";;")).indexOf(selected)) + 1);
    return choice;
}

QString WidgetDialogs::chooseFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, folder);
}

std::optional<QString> WidgetDialogs::enterPassword(const QString &information)
{
    TPasswordEnterFrm dialog(m_parent);
    dialog.setInformation(information);
    // Any result other than Accepted, including closing the window, counts as cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

void runCommand(Dialogs &dialogs, const std::function<void()> &command)
{
    // Only exceptions derived from std::exception are caught. bf::Error is caught first so that
    // its QString text is shown as it is, while the text of any other exception is read as UTF-8.
    try {
        command();
    } catch (const Error &e) {
        dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
    } catch (const std::exception &e) {
        dialogs.message(QString::fromUtf8(e.what()), applicationTitle(), Dialogs::Icon::Error,
                        Dialogs::Ok);
    }
}

} // namespace bf
