/*
 * Opens the store, offering a repair when that fails, then builds the main window and its start
 * windows. On destruction it tears them down in reverse order.
 */
#include "ProgramSession.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "reading/ui/TMainForm.h"
#include "store/TDataForm.h"
#include "store/ui/StoreHealthController.h"

namespace bf
{

std::unique_ptr<ProgramSession> ProgramSession::start(const QString &programFolder,
                                                      Dialogs &dialogs)
{
    std::unique_ptr<ProgramSession> session(new ProgramSession);
    try {
        session->m_data = std::make_unique<TDataForm>(programFolder);
    } catch (const Error &e) {
        // A damaged store may be repaired on the spot (the question says so).
        bool opened = false;
        // The repair question is asked with the first error's message. When a repair is made the
        // store is opened once more, and a second failure is shown and ends start-up.
        if (StoreHealthController::repairAtStart(programFolder, e.message(), dialogs)) {
            try {
                session->m_data = std::make_unique<TDataForm>(programFolder);
                opened = true;
            } catch (const Error &again) {
                dialogs.message(again.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
                return nullptr;
            }
        }
        if (!opened) {
            // A damage error is not shown here when no repair was made; any other error is shown
            // with the application title.
            if (!Database::isDamage(e.message()))
                dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
            return nullptr;
        }
    }
    session->m_main = std::make_unique<TMainForm>(*session->m_data, dialogs);
    session->m_main->createStartWindows();
    return session;
}

ProgramSession::~ProgramSession()
{
    // The window goes before the store it reads.
    m_main.reset();
    m_data.reset();
}

} // namespace bf
