#include "MainControllers.h"

#include "reading/ui/WindowCommands.h"

namespace bf
{

QList<MainController *> installMainControllers(TMainForm &main)
{
    // One line per feature; each controller connects its own commands.
    return {
        new WindowCommands(main),
    };
}

} // namespace bf
