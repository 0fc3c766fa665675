// The global option state: what the options window last read from its controls,
// handed to the composition. Written and read on the options window's thread only,
// apart from my_app, which main sets once before the loop starts. vPHD, the number
// of titles, lives with the expansion that reads it (Expansion.h).
#pragma once

#include <Expansion.h>

class MyApplication;

// Heap copies (strdup) made for one composition and freed when it is over.
extern char* name;
extern char* target;
// 0 Educated, 1 K-12, 2 Cold Fusion.
extern int style;
// The disbelief and putz check boxes, 0 or 1.
extern int shake;
extern int putz;
extern MyApplication* my_app;
