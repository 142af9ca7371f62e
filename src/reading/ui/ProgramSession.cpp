#include "ProgramSession.h"

#include "common/Dialogs.h"
#include "common/Error.h"
#include "reading/ui/TMainForm.h"
#include "store/TDataForm.h"

namespace bf
{

std::unique_ptr<ProgramSession> ProgramSession::start(const QString &programFolder,
                                                      Dialogs &dialogs)
{
    std::unique_ptr<ProgramSession> session(new ProgramSession);
    try {
        session->m_data = std::make_unique<TDataForm>(programFolder);
    } catch (const Error &e) {
        dialogs.message(e.message(), applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok);
        return nullptr;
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
