#pragma once

#include "reading/MessagePrintJob.h"
#include "reading/ui/MainController.h"

#include <functional>
#include <memory>

class QPrinter;

namespace bf
{

class TNewMessageFrm;
class TPrintPreviewFrm;

// The main window's Print, Print setup.., Print preview and Save.. commands
// (with the context menus' "Print" and "Save to file..") for the message the
// active mailbox or search results window shows, and the composer's print
// commands. It owns the one printer (its set-up is kept between jobs) and the
// print preview window.
class PrintController : public MainController
{
    Q_OBJECT
public:
    explicit PrintController(TMainForm &main);
    ~PrintController() override;

    static PrintController *of(const TMainForm &main);

    // The print job for the active child window's message, as Print would
    // print it; std::nullopt without a mailbox or search results window.
    std::optional<MessagePrintJob> prepare() const;

    QPrinter &printer() { return *m_printer; }
    TPrintPreviewFrm &previewWindow();

    // The platform's print and page set-up dialogs; true when confirmed.
    // Tests replace them.
    std::function<bool(QPrinter &)> printDialog;
    std::function<bool(QPrinter &)> pageSetupDialog;

    void createHiddenWindows() override;

    void print();
    void printPreview();
    void printSetup();
    void save();

    void printComposer(TNewMessageFrm &composer);
    void previewComposer(TNewMessageFrm &composer);

private:
    bool refuseWithoutMessage(const QString &text) const;
    void showPreview(const MessagePrintJob &job);

    std::unique_ptr<QPrinter> m_printer;
    TPrintPreviewFrm *m_preview = nullptr;
};

} // namespace bf
