#include "plugin/TrevantaAudioProcessor.h"

#include "editor/TrevantaAudioProcessorEditor.h"

namespace
{
constexpr int outputMidiCapacityBytes = 65536;
constexpr int pagePressesCapacityBytes = 4096;

bool isController (const juce::MidiMessageMetadata& event)
{
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0xb0;
}
} // namespace

TrevantaAudioProcessor::TrevantaAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (addTrevantaParameters (*this)), engine (parameters)
{
    outputMidi.ensureSize (outputMidiCapacityBytes);
    pagePresses.ensureSize (pagePressesCapacityBytes);

    presetLibrary.prepareFolders();
    resetEngine();
    presetLibrary.loadDefaultPreset();
    uiSettings.loadUiState();
    midiLearn.rebuildLearnedParameters();
}

TrevantaAudioProcessor::~TrevantaAudioProcessor() = default;

const juce::String TrevantaAudioProcessor::getName() const
{
    return "Trevanta";
}

void TrevantaAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    sampleCounter = 0;
    captureRecorder.resetCapture();
    resetEngine();
    clearKeyboardStates();
    outputMidi.ensureSize (outputMidiCapacityBytes);
    pagePresses.ensureSize (pagePressesCapacityBytes);
}

void TrevantaAudioProcessor::releaseResources()
{
    sampleCounter = 0;
    resetEngine();
    clearKeyboardStates();
}

void TrevantaAudioProcessor::resetEngine()
{
    engine.reset();
    passedThroughHeld = {};
}

void TrevantaAudioProcessor::clearKeyboardStates()
{
    inputKeyboardState.reset();
    outputKeyboardState.reset();
}

void TrevantaAudioProcessor::requestPanic()
{
    parameters.panic->setValueNotifyingHost (1.0f);
    panicRequested.store (true, std::memory_order_release);
}

TrevantaAudioProcessor::BlockSettings TrevantaAudioProcessor::readBlockSettings() const
{
    BlockSettings s;
    s.bypass = parameters.bypass->get();
    s.mode = parameters.mode->getIndex() == (int) EngineMode::stream ? EngineMode::stream : EngineMode::buffered;
    s.splitNote = parameters.inputSplit->get();
    s.invertSplit = parameters.invertInputSplit->get();
    s.keyswitchStart = parameters.keyswitchStart->get();
    s.bufferWindowSamples = (int) (currentSampleRate / 1000.0 * (double) parameters.bufferMs->get());
    return s;
}

TrevantaAudioProcessor::NoteEvent TrevantaAudioProcessor::NoteEvent::read (const juce::MidiMessageMetadata& event)
{
    NoteEvent e;
    if (event.numBytes < 3)
        return e;

    const auto* d = event.data;
    const int type = d[0] & 0xf0;
    // Data bytes with the top bit set are malformed; such events pass untouched.
    if ((type != 0x80 && type != 0x90) || d[1] > 127 || d[2] > 127)
        return e;

    e.note = d[1];
    e.velocity = d[2];
    e.channel = (d[0] & 0x0f) + 1;
    e.isNoteOn = type == 0x90 && e.velocity > 0;
    e.isNoteOff = ! e.isNoteOn;
    return e;
}

void TrevantaAudioProcessor::handlePanic()
{
    const bool panicOn = parameters.panic->get();
    const bool requested = panicRequested.exchange (false, std::memory_order_acq_rel);

    if ((panicOn && ! panicLatched) || requested)
    {
        engine.sendPanic (outputMidi);
        clearKeyboardStates();
    }
    panicLatched = panicOn;
}

void TrevantaAudioProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    const int numSamples = audio.getNumSamples();
    const bool pageKeyboardsPlay = ! uiSettings.performanceMode.load (std::memory_order_relaxed);

    // Panic first: it forgets the page keyboards' notes, so a page note-on
    // injected before it would sound after the burst with no note-off to come.
    outputMidi.clear();
    handlePanic();

    if (pageKeyboardsPlay)
        addPagePresses (inputKeyboardState, midi, numSamples);

    const auto settings = readBlockSettings();

    // A chord still waiting when the mode left Buffered would otherwise never be
    // voiced, and its note-offs would pass by it.
    if (! settings.bypass && settings.mode == EngineMode::stream && engine.isPendingOpen())
        engine.flushPending (0, outputMidi);

    runEventPass (midi, settings);

    if (! settings.bypass)
    {
        if (settings.mode == EngineMode::stream)
        {
            voiceStreamNotes (midi, settings);
        }
        else if (engine.isPendingOpen())
        {
            engine.pendingElapsedSamples += numSamples;
            if (engine.pendingElapsedSamples >= settings.bufferWindowSamples)
                engine.flushPending (0, outputMidi);
        }
    }

    if (pageKeyboardsPlay)
        addPagePresses (outputKeyboardState, outputMidi, numSamples);

    captureRecorder.recordCaptureBlock (outputMidi, sampleCounter, numSamples, currentSampleRate, getPlayHead());
    sampleCounter += numSamples;

    midi.clear();
    midi.addEvents (outputMidi, 0, -1, 0);
}

// The keyboard state is given no events but its own: fed the block's, JUCE's
// state would take any release on channel 1 for the release of the page's
// key of that number, and the page's own release would then never come.
void TrevantaAudioProcessor::addPagePresses (juce::MidiKeyboardState& keyboard, juce::MidiBuffer& into, int numSamples)
{
    pagePresses.clear();
    keyboard.processNextMidiBuffer (pagePresses, 0, numSamples, true);
    into.addEvents (pagePresses, 0, numSamples, 0);
}

void TrevantaAudioProcessor::runEventPass (const juce::MidiBuffer& input, const BlockSettings& settings)
{
    const bool voicesStreamNotesLater = settings.mode == EngineMode::stream && ! settings.bypass;
    if (voicesStreamNotesLater)
    {
        for (int n = 0; n < 128; ++n)
            recordCountsAtBlockStart[(size_t) n] = engine.getRecordCount (n);
        streamNoteOnsAhead.fill (0);
    }

    for (const auto event : input)
    {
        const int t = event.samplePosition;
        const auto note = NoteEvent::read (event);
        const bool isNote = note.isNoteOn || note.isNoteOff;

        if (isNote)
            engine.noteInputHeld (note.note, note.isNoteOn);

        if (isNote && settings.isKeyswitch (note.note))
        {
            if (note.isNoteOn)
            {
                parameters.style->setValueNotifyingHost ((float) (note.note - settings.keyswitchStart) / 11.0f);
                continue;
            }

            // A note-off must still reach what its press started, a voicing or
            // a note passed through, when the keyswitch range has since moved over it.
            const bool endsSomething = engine.hasRecord (note.note) || engine.isPending (note.note) ||
                                       passedThroughHeld[(size_t) note.channel - 1][(size_t) note.note] > 0;
            if (! endsSomething)
                continue;
        }

        bool learnedController = false;
        if (isController (event))
        {
            const int controller = event.data[1];
            lastReceivedController.exchange (controller);
            if (controller < 128)
            {
                if (auto* target = learnedParameters[(size_t) controller].load (std::memory_order_acquire))
                {
                    target->setValueNotifyingHost ((float) std::min (127, (int) event.data[2]) / 127.0f);
                    learnedController = true;
                }
            }
        }

        if (settings.bypass)
        {
            // Bypass passes events by, but a voiced or waiting chord note must
            // still end what it started, or its generated notes would hang. The
            // note-off passes as well: it may belong to a press that passed by.
            if (note.isNoteOff && engine.hasRecord (note.note))
                engine.releaseRecord (note.note, note.velocity, t, outputMidi);
            else if (note.isNoteOff && engine.isPending (note.note))
                engine.removePendingNote (note.note);
            passThrough (event, note);
            continue;
        }

        if (! isNote)
        {
            if (! learnedController)
                outputMidi.addEvent (event.data, event.numBytes, t);
            continue;
        }

        const bool hasRecord = engine.hasRecord (note.note);
        // A waiting chord note takes a note-off of its number, unless the
        // note-off's channel has none of its own waiting but holds a note of
        // that number passed through before the zones moved: that press is the
        // one this release ends.
        const bool isPending = note.isNoteOff && engine.isPending (note.note) &&
                               (passedThroughHeld[(size_t) note.channel - 1][(size_t) note.note] == 0 ||
                                engine.isPending (note.note, note.channel));
        if (! settings.isChordZone (note.note) && ! hasRecord && ! isPending)
        {
            passThrough (event, note);
            continue;
        }

        if (note.isNoteOff)
        {
            if (! hasRecord && settings.mode == EngineMode::buffered && isPending)
            {
                engine.flushPending (t, outputMidi);
                engine.pendingElapsedSamples = 0;
            }

            if (engine.hasRecord (note.note))
            {
                engine.releaseRecord (note.note, note.velocity, t, outputMidi);
            }
            else if (voicesStreamNotesLater && streamNoteOnsAhead[(size_t) note.note] > 0)
            {
                // Its note-on is voiced by the second walk; the release follows there.
                --streamNoteOnsAhead[(size_t) note.note];
            }
            else
            {
                passThrough (event, note);
            }
            continue;
        }

        if (settings.mode == EngineMode::buffered)
            engine.addPendingNote (note.note, note.channel, note.velocity, t, outputMidi);
        else if (settings.isChordZone (note.note))
            ++streamNoteOnsAhead[(size_t) note.note];
    }
}

void TrevantaAudioProcessor::passThrough (const juce::MidiMessageMetadata& event, const NoteEvent& note)
{
    outputMidi.addEvent (event.data, event.numBytes, event.samplePosition);

    auto& held = passedThroughHeld[(size_t) note.channel - 1][(size_t) note.note];
    if (note.isNoteOn && held < 65535)
        ++held;
    else if (note.isNoteOff && held > 0)
        --held;
}

void TrevantaAudioProcessor::voiceStreamNotes (const juce::MidiBuffer& input, const BlockSettings& settings)
{
    // Replays the event pass's decisions for note events, with the record
    // counts it saw, to find the note-offs it held back for this walk.
    auto records = recordCountsAtBlockStart;
    std::array<int, 128> onsAhead {};

    for (const auto event : input)
    {
        const auto note = NoteEvent::read (event);
        const auto n = (size_t) note.note;

        if (note.isNoteOn)
        {
            if (settings.isKeyswitch (note.note) || ! settings.isChordZone (note.note))
                continue;
            engine.voiceNote (note.note, note.channel, note.velocity, event.samplePosition, -1, outputMidi);
            ++onsAhead[n];
        }
        else if (note.isNoteOff)
        {
            if (records[n] > 0)
                --records[n];
            else if (settings.isKeyswitch (note.note) || ! settings.isChordZone (note.note))
                continue;
            else if (onsAhead[n] > 0)
            {
                --onsAhead[n];
                engine.releaseRecord (note.note, note.velocity, event.samplePosition, outputMidi);
            }
        }
    }
}

double TrevantaAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool TrevantaAudioProcessor::acceptsMidi() const
{
    return true;
}

bool TrevantaAudioProcessor::producesMidi() const
{
    return true;
}

bool TrevantaAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* TrevantaAudioProcessor::createEditor()
{
    return new TrevantaAudioProcessorEditor (*this);
}

bool TrevantaAudioProcessor::hasEditor() const
{
    return true;
}

int TrevantaAudioProcessor::getNumPrograms()
{
    return 1;
}

int TrevantaAudioProcessor::getCurrentProgram()
{
    return 0;
}

void TrevantaAudioProcessor::setCurrentProgram (int) {}

const juce::String TrevantaAudioProcessor::getProgramName (int)
{
    // Hosts and validators reject a program without a name.
    return "Default";
}

void TrevantaAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrevantaAudioProcessor();
}
