/*
 * Builds the "Application" options page and moves its values to and from the ApplicationOpt
 * section of the settings. The constructor lays out three groups and connects the font button to
 * selectFont. fill reads each key, with its default, into the controls, and write stores the
 * widgets' values back. The font is held only as text in two labels, so selectFont rebuilds a
 * QFont from them and writes the chosen family and point size back as text. The start mailbox is
 * matched by its trimmed text, not by its index.
 */
#include "OptionsApplicationPage.h"

#include "settings/Settings.h"
#include "store/MailboxNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bf
{

namespace
{
// Section name shared by fill and write, so both use the same keys.
const QString section()
{
    return QStringLiteral("ApplicationOpt");
}
} // namespace

OptionsApplicationPage::OptionsApplicationPage(const QStringList &customMailboxes, QWidget *parent)
    : QWidget(parent)
{
    auto *selection = new QGroupBox(QStringLiteral("Mailbox selection:"), this);
    m_start = new QComboBox(selection);
    // Index 0 is the first standard mailbox, and it stays selected when fill finds no item
    // matching the saved StartIn name.
    m_start->addItems(standardMailboxes() + customMailboxes);
    m_start->setCurrentIndex(0);
    auto *selectionLayout = new QVBoxLayout(selection);
    selectionLayout->addWidget(
        new QLabel(QStringLiteral("Mailbox to open when starting the program:"), selection));
    selectionLayout->addWidget(m_start);

    auto *fontGroup = new QGroupBox(QStringLiteral("Font options:"), this);
    m_selectFont = new QPushButton(QStringLiteral("Select font.."), fontGroup);
    m_fontName = new QLabel(fontGroup);
    m_fontSize = new QLabel(fontGroup);
    auto *fontLayout = new QGridLayout(fontGroup);
    fontLayout->addWidget(m_selectFont, 0, 0);
    fontLayout->addWidget(new QLabel(QStringLiteral("Current font info:"), fontGroup), 1, 0);
    fontLayout->addWidget(new QLabel(QStringLiteral("Font name:"), fontGroup), 2, 0);
    fontLayout->addWidget(m_fontName, 2, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("Size:"), fontGroup), 3, 0);
    fontLayout->addWidget(m_fontSize, 3, 1);

    auto *other = new QGroupBox(QStringLiteral("Other:"), this);
    m_showQFind = new QCheckBox(QStringLiteral("Show quick find tool"), other);
    m_warnOnDel = new QCheckBox(QStringLiteral("Warn before deleting emails"), other);
    m_moveToTrash = new QCheckBox(QStringLiteral("Move deleted emails to Trash folder"), other);
    m_viewAllHeaders = new QCheckBox(QStringLiteral("View all message headers"), other);
    m_stripHtml = new QCheckBox(QStringLiteral("Strip HTML from incoming emails"), other);
    m_wordWrap = new QCheckBox(QStringLiteral("Word wrap lines"), other);
    auto *otherLayout = new QVBoxLayout(other);
    for (QCheckBox *b :
         {m_showQFind, m_warnOnDel, m_moveToTrash, m_viewAllHeaders, m_stripHtml, m_wordWrap})
        otherLayout->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(selection);
    layout->addWidget(fontGroup);
    layout->addWidget(other);
    layout->addStretch();

    connect(m_selectFont, &QPushButton::clicked, this, &OptionsApplicationPage::selectFont);
}

void OptionsApplicationPage::selectFont()
{
    // Built from the label texts: "Arial" and "8" give an Arial font at 8 points. A size that
    // doesn't parse, or is 0 or less, leaves the font's default point size.
    QFont current(m_fontName->text());
    bool ok = false;
    const int size = m_fontSize->text().trimmed().toInt(&ok);
    if (ok && size > 0)
        current.setPointSize(size);
    std::optional<QFont> chosen;
    // An injected chooser replaces the modal font dialog. An empty optional from either path means
    // cancel, and both labels keep their text.
    if (m_chooseFont) {
        chosen = m_chooseFont(current);
    } else {
        bool accepted = false;
        const QFont f = QFontDialog::getFont(&accepted, current, this);
        if (accepted)
            chosen = f;
    }
    if (!chosen)
        return;
    // Only the family and point size are kept; any other attribute of the chosen font, such as
    // weight or italic, is dropped.
    m_fontName->setText(chosen->family());
    m_fontSize->setText(QString::number(chosen->pointSize()));
}

void OptionsApplicationPage::fill(const Settings &s)
{
    // These defaults apply when a key is absent: Arial at size 8, with quick find, warn on delete
    // and move to Trash on and the other boxes off.
    m_fontName->setText(s.readString(section(), QStringLiteral("FontT"), QStringLiteral("Arial")));
    m_fontSize->setText(s.readString(section(), QStringLiteral("FontS"), QStringLiteral("8")));
    m_showQFind->setChecked(s.readBool(section(), QStringLiteral("ShowQFind"), true));
    m_viewAllHeaders->setChecked(s.readBool(section(), QStringLiteral("ViewAllHeader"), false));
    m_warnOnDel->setChecked(s.readBool(section(), QStringLiteral("WarnOnDel"), true));
    m_stripHtml->setChecked(s.readBool(section(), QStringLiteral("StripHtmlIM"), false));
    m_moveToTrash->setChecked(s.readBool(section(), QStringLiteral("MoveToTrashOnDel"), true));
    m_wordWrap->setChecked(s.readBool(section(), QStringLiteral("WordWrapLines"), false));

    // Both sides are trimmed, so stray spaces in the file or in an item still match. With no match
    // the combo keeps index 0 from the constructor.
    const QString start =
        s.readString(section(), QStringLiteral("StartIn"), QStringLiteral("In")).trimmed();
    for (int i = 0; i < m_start->count(); ++i) {
        if (m_start->itemText(i).trimmed() == start) {
            m_start->setCurrentIndex(i);
            break;
        }
    }
}

void OptionsApplicationPage::write(Settings &s) const
{
    // Stored as the item's text, so fill finds it again by name even if the order of the custom
    // mailboxes differs.
    s.writeString(section(), QStringLiteral("StartIn"), m_start->currentText());
    s.writeString(section(), QStringLiteral("FontT"), m_fontName->text());
    // The size label's text is stored as it stands, without parsing, so the value fill read is
    // written back unchanged unless a font was chosen.
    s.writeString(section(), QStringLiteral("FontS"), m_fontSize->text());
    s.writeBool(section(), QStringLiteral("ShowQFind"), m_showQFind->isChecked());
    s.writeBool(section(), QStringLiteral("ViewAllHeader"), m_viewAllHeaders->isChecked());
    s.writeBool(section(), QStringLiteral("WarnOnDel"), m_warnOnDel->isChecked());
    s.writeBool(section(), QStringLiteral("StripHtmlIM"), m_stripHtml->isChecked());
    s.writeBool(section(), QStringLiteral("MoveToTrashOnDel"), m_moveToTrash->isChecked());
    s.writeBool(section(), QStringLiteral("WordWrapLines"), m_wordWrap->isChecked());
}

} // namespace bf
