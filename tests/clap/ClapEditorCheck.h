#pragma once

#include "ClapHost.h"

#include <string>
#include <vector>

// Opens the plug-in's editor through the CLAP GUI extension in an X11 window
// of the host's, keeps it up for a few seconds of the host's main loop (the
// wrapper's message loop runs on the host's timers and file descriptors),
// then closes it. Returns the faults seen.
std::vector<std::string> checkEditor (ClapHost::Instance& instance);
