#pragma once

#include "common/ui/ExecHook.h"
#include "compose/ui/ComposerHooks.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace bf
{

class Dialogs;
class LineConnection;
class Settings;
class TDataForm;

// What a composer works with: the store, the settings, the dialogs, the
// mailbox the main window shows, and the plug-in hooks.
struct ComposerEnvironment {
    TDataForm *data = nullptr;
    Settings *settings = nullptr;
    Dialogs *dialogs = nullptr;
    // The mailbox of the active mailbox window, if one is active: the shared
    // mailbox table is switched back to it after a save.
    std::function<std::optional<QString>()> shownMailbox;
    ComposerHooks hooks;
    // The SMTP connection of "Send now". Empty: the real socket, which asks
    // about unverified certificates and remembers accepted ones in the
    // settings file (tests give a scripted connection).
    std::function<std::unique_ptr<LineConnection>()> makeConnection;
    // How the composer shows its own modal dialogs (the attachment list).
    ExecHook exec;
};

} // namespace bf
