#pragma once

#include "reading/MessagePrintJob.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolButton;

namespace bf
{

// The print preview: a button row, the pages, and a status bar whose second
// panel reads " Page: n of m". It is made once, hidden, and shown modally
// (maximized) for each job its caller (the main window or the composer)
// hands it. Its "Print" prints the job at once on the given printer.
class TPrintPreviewFrm : public QDialog
{
    Q_OBJECT
public:
    enum Button {
        FullPage,
        FillWindow,
        FirstPage,
        PreviousPage,
        NextPage,
        LastPage,
        ZoomIn,
        ZoomOut,
        Print,
        Close,
        ButtonCount
    };

    // The printer is the caller's (its set-up applies); it must outlive the
    // window.
    TPrintPreviewFrm(QPrinter &printer, QWidget *parent = nullptr);
    ~TPrintPreviewFrm() override;

    // Takes a job, its caption and the page count the caller laid out, and
    // shows it modally through the show hook (by default maximized, exec()).
    // Errors of "Print" are shown by the caller's error box through the
    // error hook.
    void preview(const MessagePrintJob &job, const QString &caption, int pageCount);

    // What shows the window modally; tests replace it to drive the window.
    std::function<void(TPrintPreviewFrm &)> showHook;
    // Runs "Print" so that its error reaches the general error box.
    std::function<void(const std::function<void()> &)> runHook;

    QToolButton *button(Button which) const { return m_buttons[which]; }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    QString statusText() const;
    const MessagePrintJob &job() const { return m_job; }
    int pageCount() const { return m_pageCount; }

private:
    void updateStatus();
    void printNow();

    QPrinter &m_printer;
    MessagePrintJob m_job;
    int m_pageCount = 0;
    QToolButton *m_buttons[ButtonCount] = {};
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_firstPanel = nullptr;
    QLabel *m_pagePanel = nullptr;
};

} // namespace bf
