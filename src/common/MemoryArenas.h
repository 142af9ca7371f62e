#pragma once

namespace bf
{

// Lets every thread allocate from one memory arena. The C library otherwise
// gives each thread that allocates its own arena, and memory a thread frees
// stays in its arena: a large message parsed on the parse thread and then
// stored on the main thread would be held twice at its peak. Called first
// thing in main, before any thread starts.
void shareOneMemoryArena();

// Gives every block of a megabyte or more a mapping of its own, which goes
// back to the system as soon as the block is freed and grows by remapping
// rather than by copying. The C library would otherwise raise that limit to
// the size of each large block freed (up to 32 MB): the blocks of a large
// message then come from the heap, where the space freed between blocks
// still in use stays with the process, and a message of 14 MB leaves about 15 MB
// of such holes at its peak. Blocks smaller than that, as almost every
// message needs, are served from the heap as before. Called first thing in
// main.
void giveLargeBlocksBack();

} // namespace bf
