#include "MainControllers.h"

#include "addressbook/ui/AddressBookCommands.h"
#include "assistance/ui/AssistanceCommands.h"
#include "backup/ui/BackupController.h"
#include "compose/ui/ComposeController.h"
#include "compose/ui/ReplyController.h"
#include "compose/ui/SendQueuedController.h"
#include "compose/ui/SpellMainController.h"
#include "mailboxes/ui/CustomMailboxCommands.h"
#include "reading/ui/MessageViewerController.h"
#include "reading/ui/PrintController.h"
#include "reading/ui/WindowCommands.h"
#include "retrieval/ui/CheckMailController.h"
#include "search/ui/SearchController.h"
#include "settings/ui/SettingsCommands.h"
#include "store/ui/MessageCommands.h"
#include "store/ui/StoreHealthController.h"

namespace bf
{

QList<MainController *> installMainControllers(TMainForm &main)
{
    // One line per feature; each controller connects its own commands.
    return {
        new WindowCommands(main),
        new MessageViewerController(main),
        new MessageCommands(main),
        new SettingsCommands(main),
        new CheckMailController(main), // after SettingsCommands: it uses its account menu
        new CustomMailboxCommands(main),
        new ComposeController(main),
        new SpellMainController(main), // after ComposeController: it plugs into the composer
        new PrintController(main),     // after ComposeController: it plugs into the composer
        new ReplyController(main),     // after ComposeController: it opens its composers
        new BackupController(main),
        new StoreHealthController(main),
        new AddressBookCommands(main),
        new AssistanceCommands(main),
        new SearchController(main),
        new SendQueuedController(main),
    };
}

} // namespace bf
