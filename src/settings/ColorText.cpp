/*
 * Converts colour values to and from their settings-file text. toText looks for a named colour
 * first and otherwise writes "$" and hex digits, while fromText matches names regardless of case
 * before handing the trimmed text to Settings::parseInteger.
 */
#include "ColorText.h"

#include "settings/Settings.h"

namespace bf
{

namespace
{

struct NamedColor {
    const char *name;
    quint32 value;
};

const NamedColor namedColors[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080}, {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},   {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

} // namespace

QString ColorText::toText(quint32 value)
{
    for (const NamedColor &c : namedColors)
        if (c.value == value)
            return QString::fromLatin1(c.name);
    // Padded with zeros to eight digits and upper-cased, so 0xA0B0C0 gives "$00A0B0C0".
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<quint32> ColorText::fromText(const QString &text)
{
    const QString t = text.trimmed();
    for (const NamedColor &c : namedColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    int value = 0;
    // parseInteger yields an int, so text above 0x7FFFFFFF is rejected, and a negative number
    // comes back as its quint32 bit pattern.
    if (Settings::parseInteger(t, &value))
        return quint32(value);
    return std::nullopt;
}

} // namespace bf
