/*
 * Copies the parameters' current values into plain settings structs for the engine. The chord part
 * has its own function, so that a moved controller can refresh it alone. Each typed pointer read
 * here must already be set, as addTrevantaParameters does.
 */
#include "parameters/SettingsFromParameters.h"

ChordSettings readChordSettings (const TrevantaParameters& p)
{
    ChordSettings s;
    // Choices travel as indexes into their name lists, not as text.
    s.voicing.style = p.style->getIndex();
    s.voicing.expand = p.expand->get();
    s.voicing.quantizeRoot = p.quantizeRoot->getIndex();
    s.voicing.quantizeScale = p.quantizeScale->getIndex();
    s.voicing.budget.registerSplit = p.registerSplit->get();
    s.voicing.budget.maxLow = p.maxLow->get();
    s.voicing.budget.maxHigh = p.maxHigh->get();
    s.voicing.budget.lowestNote = p.lowNote->get();
    s.voicing.budget.highestNote = p.highNote->get();
    s.inputTranspose = p.inputTranspose->get();
    s.smoothVoiceLeading = p.voiceLeading->getIndex() != 0;
    return s;
}

EngineSettings readEngineSettings (const TrevantaParameters& p)
{
    EngineSettings s;
    s.bypass = p.bypass->get();
    // Any index other than stream's falls back to buffered.
    s.mode = p.mode->getIndex() == (int) EngineMode::stream ? EngineMode::stream : EngineMode::buffered;
    s.splitNote = p.inputSplit->get();
    s.invertSplit = p.invertInputSplit->get();
    s.keyswitchStart = p.keyswitchStart->get();
    s.bufferMs = p.bufferMs->get();
    s.strum = p.strum->getIndex();
    s.strumTimeMs = p.strumTimeMs->get();
    s.humanizePercent = p.humanize->get();
    s.chord = readChordSettings (p);
    return s;
}
