#pragma once

#include <QString>

namespace bf
{

// The options of the spell checker that the Options dialog shows and sets.
struct SpellCheckOptions {
    bool autoSpellCheck = false;
    bool ignoreSingleChar = true;
    bool ignoreWordsWithNum = true;
    bool showHourglass = false;
};

// What the Options dialog needs of the program's one spell checker: its
// current state, to preset the "Spell checker" page, and the means to apply
// the page after OK. The spell checker implements it; without one the page
// starts from the built-in options and a red underline and applies nothing.
class SpellCheckerControl
{
public:
    virtual ~SpellCheckerControl() = default;

    // The language of the loaded dictionary, or an empty text when none is.
    virtual QString loadedDictionary() const = 0;
    virtual SpellCheckOptions options() const = 0;
    virtual void setOptions(const SpellCheckOptions &options) = 0;
    // Colours as 0x00BBGGRR values (see ColorText).
    virtual quint32 underlineColor() const = 0;
    virtual void setUnderlineColor(quint32 color) = 0;
    // Loads the dictionary of a language; throws bf::Error when it cannot.
    virtual void loadDictionary(const QString &language) = 0;
};

} // namespace bf
