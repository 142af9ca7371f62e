#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace bf
{

// What the check-mail dialog needs of the main window around it.
class CheckMailHost
{
public:
    virtual ~CheckMailHost() = default;

    // The mailbox of the active child window when that is a mailbox window.
    virtual std::optional<QString> activeMailbox() const = 0;
    virtual bool hasChildWindows() const = 0;
    // Lists the active mailbox window again, keeping its selected row.
    virtual void updateMailboxIndex() = 0;
    // Switches the store's shared mailbox table back to a mailbox.
    virtual void selectMailbox(const QString &name) = 0;
    // Opens the Options dialog on its "Check mail behavior" page, modally.
    virtual void changeBehavior(QWidget *parent) = 0;
};

} // namespace bf
