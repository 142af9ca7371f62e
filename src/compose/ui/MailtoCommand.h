#pragma once

#include <QString>

namespace bf
{

class TMainForm;

// A mailto link given to the program (bfmail mailto:...): a one-shot composer
// filled from the link, the first account selected. A link that cannot be
// read opens an empty composer after a message that says what is wrong.
void openMailtoLink(TMainForm &main, const QString &url);

} // namespace bf
