#pragma once

#include <QString>

#include <optional>

namespace bf
{

// Colours as the settings file keeps them (SpellCheck/UnderlineColor). A colour
// value is 0x00BBGGRR (blue in the high byte, red in the low byte). Its text is
// the colour's name when it has one ("clRed", "clNavy", ...) and otherwise "$"
// followed by the value as eight hexadecimal digits ("$00A0B0C0").
class ColorText
{
public:
    static quint32 fromRgb(int red, int green, int blue)
    {
        return quint32(red & 0xff) | quint32(green & 0xff) << 8 | quint32(blue & 0xff) << 16;
    }
    static int red(quint32 value) { return int(value & 0xff); }
    static int green(quint32 value) { return int(value >> 8 & 0xff); }
    static int blue(quint32 value) { return int(value >> 16 & 0xff); }

    static constexpr quint32 Red = 0x000000ff;

    static QString toText(quint32 value);
    // A colour name (without regard to case), "$" or "0x" and hexadecimal
    // digits, or a decimal number. std::nullopt for anything else.
    static std::optional<quint32> fromText(const QString &text);
};

} // namespace bf
