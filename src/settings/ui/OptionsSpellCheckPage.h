#pragma once

#include "assistance/ProductAddresses.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace bf
{

class Dialogs;
class Settings;
class SpellCheckerControl;

// The "Spell checker" page of the Options dialog: the dictionary language, the
// four checking options and the underline colour. The page starts from the
// spell checker's current state (not from the settings file); OK writes the
// section SpellCheck and applies the page to the spell checker, unless the
// language list holds nothing or "Other..".
class OptionsSpellCheckPage : public QWidget
{
    Q_OBJECT
public:
    // spellChecker may be null (no spell checker): the page then starts from
    // the built-in options and applies nothing but the settings file.
    // presetFromChecker: paint the panel with the checker's colour (the main
    // window does so while it has a child window open).
    OptionsSpellCheckPage(Dialogs &dialogs, const QStringList &dictionaryFolders,
                          SpellCheckerControl *spellChecker, bool presetFromChecker,
                          QWidget *parent = nullptr);

    static QString downloadPage()
    {
        return ProductAddresses::homePage() + QStringLiteral("dictionaries/");
    }

    // How the colour panel asks for a colour (preset given, or invalid for
    // none) and how the download page is opened. Tests replace them.
    using ColorChooser = std::function<std::optional<QColor>(const QColor &preset)>;
    void setColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }
    void setUrlOpener(std::function<void(const QString &)> opener)
    {
        m_openUrl = std::move(opener);
    }

    // Step 6 of OK; a dictionary that cannot be loaded throws bf::Error.
    void write(Settings &settings);

    void chooseColor();
    // What choosing a language entry does ("Other.." offers the download page).
    void languageChosen(int index);

    QColor panelColor() const { return m_color; }
    QComboBox *languages() const { return m_languages; }
    QCheckBox *autoSpellCheck() const { return m_auto; }
    QCheckBox *ignoreSingleChar() const { return m_ignoreSingle; }
    QCheckBox *ignoreWordsWithNum() const { return m_ignoreNum; }
    QCheckBox *showHourglass() const { return m_hourglass; }
    QPushButton *colorPanel() const { return m_panel; }

private:
    void paintPanel(const QColor &color);

    Dialogs &m_dialogs;
    SpellCheckerControl *m_checker;
    bool m_presetFromChecker;
    ColorChooser m_chooseColor;
    std::function<void(const QString &)> m_openUrl;
    QColor m_color;
    QComboBox *m_languages;
    QCheckBox *m_auto;
    QCheckBox *m_ignoreSingle;
    QCheckBox *m_ignoreNum;
    QCheckBox *m_hourglass;
    QPushButton *m_panel;
};

} // namespace bf
