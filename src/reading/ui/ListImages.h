#pragma once

#include <QIcon>

namespace bf
{

// The small images of the mailbox and message lists, drawn in code so the
// program needs no image files.
namespace ListImages
{

// Unread, read, replied and forwarded; any other status gets the unread one.
QIcon status(int status);
QIcon mailbox();
QIcon newMailbox();
QIcon attachment();

} // namespace ListImages
} // namespace bf
