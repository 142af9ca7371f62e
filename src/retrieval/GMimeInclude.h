#pragma once

// GLib names a structure member "signals", which Qt defines as a keyword
// macro; the GMime headers are read with that macro out of the way.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
