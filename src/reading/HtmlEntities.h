#pragma once

#include <QStringView>

namespace bf
{

// The named character entities the HTML reader knows: the character entity
// names of HTML 4.01 except Yuml, lrm, rlm, tilde, zwj and zwnj, plus the
// old names brkbar, die and hibar that some mailers still write (249 names).
// Names are compared with exact case.
bool isHtmlEntityName(QStringView name);

// The number of names in the table (for tests).
int htmlEntityNameCount();

} // namespace bf
