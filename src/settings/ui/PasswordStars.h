#pragma once

class QLineEdit;

namespace bf
{

// Makes a password field mask what is typed with "*", whatever character the
// platform's style would use, by a style hint on that one field. The field's
// echo mode still decides whether the text is masked at all.
void maskWithStars(QLineEdit *field);

} // namespace bf
