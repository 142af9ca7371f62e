#pragma once

#include <QList>

namespace bf
{

class MainController;
class TMainForm;

// Creates every controller of the main window's commands, in the order their
// start-up steps run. See TMainForm.h for how a feature adds its own.
QList<MainController *> installMainControllers(TMainForm &main);

} // namespace bf
