/*
 * Converts between a recipients field's text and a list of addresses, and splits off the piece
 * being typed so completion can replace only that piece.
 */
#include "RecipientField.h"

namespace bf::RecipientField
{

QStringList split(const QString &text)
{
    const QChar at = QLatin1Char('@');
    const QChar comma = QLatin1Char(',');
    QStringList result;
    // Example: "Ann <a@x>, Bob" is cut into two pieces and only "Ann <a@x>" is kept, while "Ann
    // <a@x>" alone is taken whole, trimmed.
    if (!text.contains(at) || text.contains(comma)) {
        for (const QString &piece : text.split(comma)) {
            if (piece.contains(at))
                result.append(piece.trimmed());
        }
    } else {
        result.append(text.trimmed());
    }
    return result;
}

QString join(const QStringList &recipients)
{
    return recipients.join(QLatin1Char(','));
}

Typed lastPiece(const QString &text)
{
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    Typed t;
    // With no comma lastIndexOf gives -1, so start is 0 and the whole text is current; for "a@x,
    // bo" kept is "a@x, " and current is "bo".
    qsizetype start = comma + 1;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    // Blanks after the comma belong to what is kept, so a completion keeps
    // the user's spacing.
    t.kept = text.left(start);
    t.current = text.mid(start);
    return t;
}

} // namespace bf::RecipientField
