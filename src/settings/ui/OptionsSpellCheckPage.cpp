/*
 * Builds the spell-check options page. On write it saves the page's values to the SpellCheck
 * section and, when a spell checker was given, applies them to it. The constructor fills every
 * control at once from the dictionary folders and the checker's current state; the page has no
 * fill method and reads no settings to show itself. The underline colour is held in m_color and
 * painted onto a flat button, and paintPanel updates both together. Choosing "Other.." offers to
 * open a download page, and write saves nothing while that entry is selected or no language is
 * selected.
 */
#include "OptionsSpellCheckPage.h"

#include "common/Dialogs.h"
#include "settings/ColorText.h"
#include "settings/DictionaryLanguages.h"
#include "settings/Settings.h"
#include "settings/SpellCheckerControl.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace bf
{

namespace
{
const QString section()
{
    return QStringLiteral("SpellCheck");
}

// Splits the packed value with ColorText's channel accessors; alpha stays at full.
QColor toQColor(quint32 value)
{
    return QColor(ColorText::red(value), ColorText::green(value), ColorText::blue(value));
}
} // namespace

OptionsSpellCheckPage::OptionsSpellCheckPage(Dialogs &dialogs, const QStringList &dictionaryFolders,
                                             SpellCheckerControl *spellChecker,
                                             bool presetFromChecker, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_checker(spellChecker),
      m_presetFromChecker(presetFromChecker && spellChecker)
{
    auto *group = new QGroupBox(QStringLiteral("Spell checker options:"), this);
    m_languages = new QComboBox(group);
    m_auto = new QCheckBox(QStringLiteral("Automatically spellcheck text in editor"), group);
    m_ignoreSingle = new QCheckBox(QStringLiteral("Ignore single characters"), group);
    m_ignoreNum = new QCheckBox(QStringLiteral("Ignore words with numbers in them"), group);
    m_hourglass = new QCheckBox(QStringLiteral("Show hourglass while searching"), group);
    m_panel = new QPushButton(group);
    m_panel->setFlat(true);
    m_panel->setAutoFillBackground(true);
    // The small fixed-size button serves as a colour swatch, and autoFillBackground lets the
    // Window colour set in paintPanel show.
    m_panel->setFixedSize(40, 20);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(m_panel);
    colorRow->addWidget(
        new QLabel(QStringLiteral("(Spellcheck word underline text color)"), group));
    colorRow->addStretch();
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Dictionary languages:"), group));
    groupLayout->addWidget(m_languages);
    for (QCheckBox *b : {m_auto, m_ignoreSingle, m_ignoreNum, m_hourglass})
        groupLayout->addWidget(b);
    groupLayout->addLayout(colorRow);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();

    // Filled when the dialog is created, from the dictionaries folder and the
    // spell checker's own state.
    m_languages->addItems(DictionaryLanguages::list(dictionaryFolders));
    m_languages->addItem(QStringLiteral("Other.."));
    const QString loaded = m_checker ? m_checker->loadedDictionary() : QString();
    // With no loaded dictionary, or one missing from the list (findText gives -1), nothing is
    // selected, and write saves nothing until a language is picked.
    m_languages->setCurrentIndex(loaded.isEmpty() ? -1 : m_languages->findText(loaded));

    // Without a preset from the checker the swatch starts red.
    paintPanel(m_presetFromChecker ? toQColor(m_checker->underlineColor()) : QColor(Qt::red));

    // Without a checker the boxes take the default-constructed options.
    const SpellCheckOptions options = m_checker ? m_checker->options() : SpellCheckOptions();
    m_auto->setChecked(options.autoSpellCheck);
    m_ignoreSingle->setChecked(options.ignoreSingleChar);
    m_ignoreNum->setChecked(options.ignoreWordsWithNum);
    m_hourglass->setChecked(options.showHourglass);

    connect(m_panel, &QPushButton::clicked, this, &OptionsSpellCheckPage::chooseColor);
    // activated is emitted only for the user's choices, not for setCurrentIndex in the
    // constructor, so building the page never raises the download question.
    connect(m_languages, &QComboBox::activated, this, &OptionsSpellCheckPage::languageChosen);
}

void OptionsSpellCheckPage::paintPanel(const QColor &color)
{
    // m_color is the value write saves, so the swatch and the saved colour stay the same.
    m_color = color;
    QPalette p = m_panel->palette();
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    m_panel->setPalette(p);
}

void OptionsSpellCheckPage::chooseColor()
{
    // The dialog opens on the checker's colour when preset is on, otherwise on white, not on
    // m_color.
    const QColor preset = m_presetFromChecker ? toQColor(m_checker->underlineColor()) : QColor();
    std::optional<QColor> chosen;
    if (m_chooseColor) {
        chosen = m_chooseColor(preset);
    } else {
        const QColor c =
            QColorDialog::getColor(preset.isValid() ? preset : QColor(Qt::white), this);
        if (c.isValid())
            chosen = c;
    }
    // An invalid colour, which the dialog returns on cancel, leaves the swatch and m_color
    // unchanged.
    if (chosen && chosen->isValid())
        paintPanel(*chosen);
}

void OptionsSpellCheckPage::languageChosen(int index)
{
    // The item text is matched by substring, so only entries containing "Other" lead to the
    // question.
    if (!m_languages->itemText(index).contains(QLatin1String("Other")))
        return;
    const QString question = QStringLiteral(
        "You can download dictionaries for the following languages from the program webpage: "
        "czech, danish, dutch, italian, german, spanish, japanese, latin, norwegian, polish, "
        "russian and turkish. Do you want to visit the program homepage to download one of these "
        "languages?");
    // Any answer other than Yes, including closing the box, ends here.
    if (m_dialogs.message(question, QStringLiteral("Information"), Dialogs::Icon::Information,
                          Dialogs::Buttons(Dialogs::Yes) | Dialogs::No) != Dialogs::Yes)
        return;
    // An injected opener takes the place of the system URL handler.
    if (m_openUrl)
        m_openUrl(downloadPage());
    else
        QDesktopServices::openUrl(QUrl(downloadPage()));
}

void OptionsSpellCheckPage::write(Settings &settings)
{
    const QString language = m_languages->currentText();
    // With no language or "Other.." selected, nothing is written and the checker is left
    // untouched.
    if (language.isEmpty() || language.contains(QLatin1String("Other")))
        return;
    // m_color is packed back into the same format that toQColor reads.
    const quint32 color = ColorText::fromRgb(m_color.red(), m_color.green(), m_color.blue());
    settings.writeString(section(), QStringLiteral("DictLanguage"), language);
    settings.writeString(section(), QStringLiteral("UnderlineColor"), ColorText::toText(color));
    settings.writeBool(section(), QStringLiteral("AutoSpellCheck"), m_auto->isChecked());
    settings.writeBool(section(), QStringLiteral("IgnoreWordsWithNum"), m_ignoreNum->isChecked());
    settings.writeBool(section(), QStringLiteral("IgnoreSingleChar"), m_ignoreSingle->isChecked());
    settings.writeBool(section(), QStringLiteral("ShowHourglass"), m_hourglass->isChecked());
    // Without a checker only the settings file changes.
    if (!m_checker)
        return;
    SpellCheckOptions options;
    options.autoSpellCheck = m_auto->isChecked();
    options.ignoreSingleChar = m_ignoreSingle->isChecked();
    options.ignoreWordsWithNum = m_ignoreNum->isChecked();
    options.showHourglass = m_hourglass->isChecked();
    m_checker->setOptions(options);
    m_checker->setUnderlineColor(color);
    // The dictionary is reloaded only when the loaded name doesn't contain the chosen one: with
    // "English" loaded and "English" chosen, nothing reloads. The name passed is read back from
    // the key just written, so it is the language saved above.
    if (!m_checker->loadedDictionary().trimmed().contains(language.trimmed()))
        m_checker->loadDictionary(settings.readString(section(), QStringLiteral("DictLanguage"),
                                                      QStringLiteral("English")));
}

} // namespace bf
