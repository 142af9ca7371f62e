/*
 * Builds the five-page Options dialog and runs its fill, OK and Help steps. The pages are filled
 * from the settings once, on the first activation, whether that comes from showing or from
 * regaining focus. OK writes the pages through runCommand, so a failing write stops before
 * accept() and the dialog stays open, while page writes already done stay written. Help maps the
 * current tab to a topic and hands it to the help hook or the viewer.
 */
#include "TOptionsFrm.h"

#include "assistance/HelpFile.h"
#include "assistance/ui/HelpViewer.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetDialogs.h"
#include "settings/DictionaryLanguages.h"
#include "settings/Settings.h"
#include "settings/ui/AccountFieldsForm.h"
#include "settings/ui/OptionsAccountsPage.h"
#include "settings/ui/OptionsApplicationPage.h"
#include "settings/ui/OptionsCheckMailPage.h"
#include "settings/ui/OptionsShortcutsPage.h"
#include "settings/ui/OptionsSpellCheckPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace bf
{

TOptionsFrm::TOptionsFrm(Settings &settings, Dialogs &dialogs, const OptionsContext &context,
                         QWidget *parent)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs), m_context(context)
{
    setWindowTitle(QStringLiteral("Options"));

    m_accounts = new OptionsAccountsPage(settings, dialogs, this);
    m_checkMail = new OptionsCheckMailPage(context.customMailboxes, this);
    m_application = new OptionsApplicationPage(context.customMailboxes, this);
    m_shortcuts = new OptionsShortcutsPage(dialogs, this);
    m_spellCheck =
        new OptionsSpellCheckPage(dialogs, DictionaryLanguages::folders(context.programFolder),
                                  context.spellChecker, context.hasChildWindows, this);

    m_tabs = new QTabWidget(this);
    // The tabs are added in the order of Page, since setPage and page() use the enum value as the
    // tab index.
    m_tabs->addTab(m_accounts, QStringLiteral("Accounts"));
    m_tabs->addTab(m_checkMail, QStringLiteral("Check mail behavior"));
    m_tabs->addTab(m_application, QStringLiteral("Application"));
    m_tabs->addTab(m_shortcuts, QStringLiteral("Shortcuts"));
    m_tabs->addTab(m_spellCheck, QStringLiteral("Spell checker"));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_helpButton = new QPushButton(QStringLiteral("Help"), this);
    // Return in a field (a port, a skip-list extension) must not close the
    // dialog behind the user's back.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_helpButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_helpButton);

    auto *layout = new QVBoxLayout(this);
    // The dialog takes its size from its pages; all five tabs stay in view.
    m_tabs->setUsesScrollButtons(false);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &TOptionsFrm::okPressed);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_helpButton, &QPushButton::clicked, this, &TOptionsFrm::showHelp);
}

void TOptionsFrm::setPage(Page page)
{
    m_tabs->setCurrentIndex(int(page));
}

TOptionsFrm::Page TOptionsFrm::page() const
{
    return Page(m_tabs->currentIndex());
}

QString TOptionsFrm::helpTopic(Page page)
{
    switch (page) {
    case AccountsPage:
        return QStringLiteral("HID_ACCOUNTOPT");
    case CheckMailPage:
        return QStringLiteral("HID_CHECKMAILOPT");
    case ApplicationPage:
        return QStringLiteral("HID_APPLICATIONOPT");
    case ShortcutsPage:
        return QStringLiteral("HID_OPTSHORTCUT");
    case SpellCheckPage:
        return QStringLiteral("HID_SPELLCHECKER");
    }
    // Reached only for a value outside Page, which gets no topic.
    return QString();
}

void TOptionsFrm::setExecHook(ExecHook hook)
{
    // The hook goes to the Accounts and Shortcuts pages; the other pages are not given it.
    m_accounts->setExecHook(hook);
    m_shortcuts->setExecHook(hook);
}

void TOptionsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activated();
}

void TOptionsFrm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the dialog loses focus; isActiveWindow keeps only the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activated();
}

void TOptionsFrm::activated()
{
    // m_filled is set before the fill runs, so an activation during or after a failed fill does
    // not run it again.
    if (!m_filled) {
        m_filled = true;
        runCommand(m_dialogs, [this] {
            m_shortcuts->fill(m_settings);
            m_application->fill(m_settings);
            m_accounts->fillList();
            m_checkMail->fill(m_settings);
        });
    }
    // Run on every activation, not just the first.
    m_accounts->updateColumnWidth();
    if (page() == AccountsPage)
        m_accounts->fields()->realName->setFocus();
}

void TOptionsFrm::okPressed()
{
    runCommand(m_dialogs, [this] {
        Settings &s = m_settings;
        // AllHeaders is written here from the application page's box, before that page's own
        // write.
        s.writeBool(QStringLiteral("ApplOptions"), QStringLiteral("AllHeaders"),
                    m_application->viewAllHeaders()->isChecked());
        m_checkMail->writeTransferRules(s);
        m_checkMail->writeSkipList(s);
        m_application->write(s);
        // Throws bf::Error when the chosen dictionary cannot be loaded, so the shortcuts are then
        // not written and the dialog stays open.
        m_spellCheck->write(s);
        m_shortcuts->write(s);
        accept();
    });
}

void TOptionsFrm::showHelp()
{
    const QString topic = helpTopic(page());
    // A set help hook replaces the viewer entirely.
    if (m_help)
        m_help(topic);
    else
        HelpViewer::showTopic(HelpFile::path(m_context.programFolder), topic, this);
}

} // namespace bf
