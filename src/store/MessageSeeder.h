#pragma once

#include <QString>

namespace bf
{

class TDataForm;

// Fills a mailbox with synthetic but realistic messages, for benchmarks and
// manual trials: header blocks as the header generator writes them (a few
// with trace lines and folded values taken over from the server), bodies of
// varied length (plain text, a few HTML ones and stored-HTML markers), mixed
// statuses and, on some of them, attachment lists. The attachment files
// themselves are not created.
class MessageSeeder
{
public:
    // Adds count messages to the mailbox in one transaction. The same seed
    // gives the same messages. Throws bf::Error when the mailbox has no table
    // or the store refuses the write (nothing is added then).
    static void seed(TDataForm &data, const QString &mailbox, int count, unsigned seed = 1);
};

} // namespace bf
