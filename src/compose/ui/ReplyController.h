#pragma once

#include "compose/ReplyBuilder.h"
#include "reading/ui/MainController.h"

#include <QDateTime>

#include <functional>

namespace bf
{

class ReplySourceWindow;

// The main window's Reply, Reply to all, Forward and Edit (toolbar, "Message"
// menu and the pop-up menus of the child windows). Each starts from the
// message selected in the active child window: Reply, Reply to all and
// Forward open a one-shot composer filled by ReplyBuilder and mark the
// message replied or forwarded when it closes with OK; Edit opens the
// stored-message editor and, after it saved, shows the row anew. Composers
// are shown through ComposeController's exec hook.
class ReplyController : public MainController
{
    Q_OBJECT
public:
    explicit ReplyController(TMainForm &main);

    void reply() { start(ReplyBuilder::Kind::Reply); }
    void replyAll() { start(ReplyBuilder::Kind::ReplyAll); }
    void forward() { start(ReplyBuilder::Kind::Forward); }
    void edit() { start(ReplyBuilder::Kind::Edit); }

    // Supplies the time an edited row shows (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    void start(ReplyBuilder::Kind kind);
    void compose(ReplyBuilder::Kind kind, ReplySourceWindow &source, int row,
                 const ReplyFields &fields);
    void editStored(ReplySourceWindow &source, const ReplySource &message,
                    const ReplyFields &fields);

    std::function<QDateTime()> m_clock;
};

} // namespace bf
