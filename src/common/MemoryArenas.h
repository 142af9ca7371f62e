#pragma once

namespace bf
{

// Lets every thread allocate from one memory arena. The C library otherwise
// gives each thread that allocates its own arena, and memory a thread frees
// stays in its arena: a large message parsed on the parse thread and then
// stored on the main thread would be held twice at its peak. Called first
// thing in main, before any thread starts.
void shareOneMemoryArena();

} // namespace bf
