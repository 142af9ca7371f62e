/*
 * The find-messages dialog collects a mailbox, a place, a criterion and a search string, and
 * closes accepted only when the string is not blank. The mailbox list is "All", then the standard
 * mailboxes, then the given custom ones. Its index therefore matches SearchRequest::mailboxIndex.
 * The place and criterion lists are filled from SearchRequest's captions, so their indexes are
 * Place and Criterion values.
 */
#include "TSearchForFrm.h"

#include "assistance/ui/HelpViewer.h"
#include "common/Dialogs.h"
#include "search/SearchRequest.h"
#include "store/MailboxNames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

TSearchForFrm::TSearchForFrm(Dialogs &dialogs, const QStringList &customMailboxes,
                             const QString &helpFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dialogs(dialogs), m_helpFile(helpFile)
{
    setObjectName(QStringLiteral("TSearchForFrm"));
    setWindowTitle(QStringLiteral("Search for message(s)"));

    auto *group = new QGroupBox(QStringLiteral("Options:"), this);
    auto *form = new QFormLayout(group);
    m_mailbox = new QComboBox(group);
    m_mailbox->setObjectName(QStringLiteral("mailboxCombo"));
    m_mailbox->addItems(QStringList{QStringLiteral("All")} + standardMailboxes() + customMailboxes);
    m_place = new QComboBox(group);
    m_place->setObjectName(QStringLiteral("placeCombo"));
    m_place->addItems(SearchRequest::placeCaptions());
    // Starts on HeadersAndBody (2), the same default place a SearchRequest has.
    m_place->setCurrentIndex(SearchRequest::HeadersAndBody);
    m_criterion = new QComboBox(group);
    m_criterion->setObjectName(QStringLiteral("criterionCombo"));
    m_criterion->addItems(SearchRequest::criterionCaptions());
    m_text = new QLineEdit(group);
    m_text->setObjectName(QStringLiteral("searchEdit"));
    m_text->setMinimumWidth(220);
    form->addRow(QStringLiteral("Mailbox:"), m_mailbox);
    form->addRow(QStringLiteral("Search in:"), m_place);
    form->addRow(QStringLiteral("Criteria:"), m_criterion);
    form->addRow(QStringLiteral("Search string:"), m_text);

    m_search = new QPushButton(QStringLiteral("Search.."), this);
    m_search->setObjectName(QStringLiteral("searchButton"));
    m_search->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setObjectName(QStringLiteral("helpButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_search);
    buttons->addWidget(cancel);
    buttons->addWidget(m_help);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_search, &QPushButton::clicked, this, &TSearchForFrm::search);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this,
            [this] { HelpViewer::showTopic(m_helpFile, helpTopic()); });
    // Focus starts in the search string, so the user can type at once.
    m_text->setFocus();
}

void TSearchForFrm::search()
{
    // The same blank-text rule as SearchRequest::refusal(). The dialog stays open, and the string
    // is returned untrimmed.
    if (trimmedName(m_text->text()).isEmpty()) {
        m_dialogs.information(SearchRequest::noTextMessage());
        return;
    }
    accept();
}

int TSearchForFrm::mailboxIndex() const
{
    // The position in the list, -1 only if it were empty. Here it never is, since "All" is always
    // added.
    return m_mailbox->currentIndex();
}
int TSearchForFrm::placeIndex() const
{
    return m_place->currentIndex();
}
int TSearchForFrm::criterionIndex() const
{
    return m_criterion->currentIndex();
}
QString TSearchForFrm::searchString() const
{
    return m_text->text();
}

} // namespace bf
