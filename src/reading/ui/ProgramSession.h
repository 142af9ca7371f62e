#pragma once

#include <QString>

#include <memory>

namespace bf
{

class Dialogs;
class TDataForm;
class TMainForm;

// One run of the program: the store and the main window, created in the
// start-up order. main() starts one and shows its window; tests start one
// on a temporary program folder.
class ProgramSession
{
public:
    // Starts the program on its folder: the store (TDataForm) first, then the
    // main window (which opens the settings file and makes the attachments
    // folder), then the first mailbox window and the hidden windows. The main
    // window is not shown yet; its first show lists the start mailbox.
    //
    // When the store cannot be opened the error is shown through dialogs (the
    // application title as caption) and nullptr is returned: the program ends
    // then, and the file is left as it is. A store that is damaged is offered
    // for repair first, and opened when the repair is done.
    static std::unique_ptr<ProgramSession> start(const QString &programFolder, Dialogs &dialogs);

    ~ProgramSession();

    TDataForm &data() const { return *m_data; }
    TMainForm &mainForm() const { return *m_main; }

private:
    ProgramSession() = default;

    std::unique_ptr<TDataForm> m_data;
    std::unique_ptr<TMainForm> m_main;
};

} // namespace bf
