#pragma once

#include <QString>

namespace bf
{

// The addresses the program gives its user: where questions go, the home
// page, and the maker's contact address of the about box. Kept here alone, so
// that changing one changes it everywhere.
namespace ProductAddresses
{

inline QString supportEmail()
{
    return QStringLiteral("support@brightfern.example.org");
}
// The dictionaries page of the spell checker options lies below it.
inline QString homePage()
{
    return QStringLiteral("https://brightfern.example.org/");
}
inline QString contactEmail()
{
    return QStringLiteral("contact@brightfern.example.org");
}

// The subject of a question to the support address.
inline QString questionSubject()
{
    return QStringLiteral("Brightfern Mail v2");
}

} // namespace ProductAddresses

} // namespace bf
