#pragma once

#include "engine/EngineSettings.h"
#include "parameters/ParameterSet.h"

// The engine's settings as the host's parameters give them now: read once at
// the start of each block, and again by what a block's learned controller moves.
EngineSettings readEngineSettings (const TrevantaParameters& parameters);
ChordSettings readChordSettings (const TrevantaParameters& parameters);
