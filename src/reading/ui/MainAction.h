#pragma once

namespace bf
{

// Every toolbar button and every fixed menu item of the main window, one
// QAction each. TMainForm::action() hands them out; each carries a stable
// objectName (see MainActions.cpp) so tests and shortcut code can name them.
//
// Toolbar buttons and menu items are separate actions even where they start
// the same command: the six message buttons are disabled while no message is
// selected, and the menu items stay enabled and test those buttons instead.
enum class MainAction {
    // Toolbar, left to right.
    CheckMailButton,
    NewButton,
    SendQueuedButton,
    DeleteButton,   // message button
    EditButton,     // message button
    ReplyButton,    // message button
    ReplyAllButton, // message button
    ForwardButton,  // message button
    PrintButton,    // message button
    FindButton,

    // "File"
    NewMessage,
    Save,
    CreateBackup,
    RestoreBackup,
    CheckMail,
    SendQueued,
    Print,
    PrintSetup,
    PrintPreview,
    FindMessages,
    Quit,

    // "Edit"
    Copy,
    SelectAll,
    Options,

    // "Message"
    Reply,
    ReplyAll,
    Delete,
    Forward,
    Edit,
    // "Message" > "Change status to" (the submenu is not visible)
    StatusUnread,
    StatusRead,
    StatusReplied,
    StatusForwarded,

    // "Mailbox"
    CustomMailboxes,
    // "Mailbox" > "View mailbox", the standard mailboxes
    ViewIn,
    ViewDraft,
    ViewTrash,
    ViewSent,
    ViewQueued,
    EmptyTrash,
    CloseMailbox,

    // "Help"
    HelpIndex,
    HelpContents,
    AskQuestion,
    ProgramHomepage,
    TipOfTheDay,
    About,

    Count
};

} // namespace bf
