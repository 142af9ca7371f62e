/*
 * Ties each controller to the main window, as its QObject child and as a reference.
 */
#include "MainController.h"

#include "reading/ui/TMainForm.h"

namespace bf
{

MainController::MainController(TMainForm &main) : QObject(&main), m_main(main)
{
}

} // namespace bf
