#pragma once

#include <QString>

namespace bf
{

// The address users are asked to write to when something goes wrong. Every
// text that names it takes it from here.
inline QString supportAddress()
{
    return QStringLiteral("support@brightfern.example.org");
}

} // namespace bf
