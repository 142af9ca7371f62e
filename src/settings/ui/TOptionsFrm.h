#pragma once

#include "common/ui/ExecHook.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QPushButton;
class QTabWidget;

namespace bf
{

class Dialogs;
class OptionsAccountsPage;
class OptionsApplicationPage;
class OptionsCheckMailPage;
class OptionsShortcutsPage;
class OptionsSpellCheckPage;
class Settings;
class SpellCheckerControl;

// What the Options dialog needs to know of the program around it.
struct OptionsContext {
    QString programFolder;       // the dictionaries and the help file are there
    QStringList customMailboxes; // in the order of the custom-mailbox table
    SpellCheckerControl *spellChecker = nullptr;
    bool hasChildWindows = false; // the main window has a child window open
};

// The Options dialog: five pages ("Accounts", "Check mail behavior",
// "Application", "Shortcuts", "Spell checker") and OK, Cancel and Help.
// The pages are filled from the settings file the first time the dialog
// becomes active; OK writes everything but the accounts (which are written as
// they change) and closes with Accepted; Cancel writes nothing more.
class TOptionsFrm : public QDialog
{
    Q_OBJECT
public:
    enum Page { AccountsPage, CheckMailPage, ApplicationPage, ShortcutsPage, SpellCheckPage };

    TOptionsFrm(Settings &settings, Dialogs &dialogs, const OptionsContext &context,
                QWidget *parent = nullptr);

    void setPage(Page page);
    Page page() const;

    // The help topic of a page.
    static QString helpTopic(Page page);

    // Dialogs opened on top of this one (account editor, shortcut editor)
    // run through this hook; see ExecHook.
    void setExecHook(ExecHook hook);
    // What Help does with the page's topic; by default the help viewer opens
    // the program's help file at the topic.
    void setHelpHook(std::function<void(const QString &topic)> hook) { m_help = std::move(hook); }

    // Writes the pages in their fixed order and closes with Accepted. A write
    // the settings file refuses is shown in the general error box and leaves
    // the dialog open.
    void okPressed();
    void showHelp();

    // Fills the pages once; sets the account column width and, on the
    // Accounts page, puts the focus into "Real name:" every time.
    void activated();
    bool filled() const { return m_filled; }

    OptionsAccountsPage *accountsPage() const { return m_accounts; }
    OptionsCheckMailPage *checkMailPage() const { return m_checkMail; }
    OptionsApplicationPage *applicationPage() const { return m_application; }
    OptionsShortcutsPage *shortcutsPage() const { return m_shortcuts; }
    OptionsSpellCheckPage *spellCheckPage() const { return m_spellCheck; }
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_helpButton; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Settings &m_settings;
    Dialogs &m_dialogs;
    OptionsContext m_context;
    std::function<void(const QString &)> m_help;
    bool m_filled = false;

    QTabWidget *m_tabs;
    OptionsAccountsPage *m_accounts;
    OptionsCheckMailPage *m_checkMail;
    OptionsApplicationPage *m_application;
    OptionsShortcutsPage *m_shortcuts;
    OptionsSpellCheckPage *m_spellCheck;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_helpButton;
};

} // namespace bf
