#include "plugin/TrevantaAudioProcessor.h"

#include "editor/TrevantaAudioProcessorEditor.h"
#include "parameters/SettingsFromParameters.h"
#include "state/ApplicationFolder.h"

#include <algorithm>

namespace
{
constexpr int outputMidiCapacityBytes = 65536;
constexpr int pagePressesCapacityBytes = 4096;
} // namespace

TrevantaAudioProcessor::TrevantaAudioProcessor() : TrevantaAudioProcessor (getApplicationFolder()) {}

TrevantaAudioProcessor::TrevantaAudioProcessor (const juce::File& applicationFolder)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      uiSettings (applicationFolder), presetLibrary (*this, stateDocument, applicationFolder),
      parameters (addTrevantaParameters (*this))
{
    outputMidi.ensureSize (outputMidiCapacityBytes);
    spareOutputMidi.ensureSize (outputMidiCapacityBytes);
    ownOutputStorage = { outputMidi.data.getRawDataPointer(), spareOutputMidi.data.getRawDataPointer() };
    pagePresses.ensureSize (pagePressesCapacityBytes);
    noteRouter.setHumanizeSeed (juce::Random::getSystemRandom().nextInt64());

    presetLibrary.prepareFolders();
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
    noteRouter.deactivate();
    clearKeyboardStates();
}

void TrevantaAudioProcessor::releaseResources()
{
    sampleCounter = 0;
    noteRouter.deactivate();
    clearKeyboardStates();
}

// Hosts may reset from a thread of their own; the next block acts on it.
void TrevantaAudioProcessor::reset()
{
    resetRequested.store (true, std::memory_order_release);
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

void TrevantaAudioProcessor::handlePanic()
{
    const bool panicOn = parameters.panic->get();
    const bool requested = panicRequested.exchange (false, std::memory_order_acq_rel);

    if ((panicOn && ! panicLatched) || requested)
    {
        noteRouter.sendPanic (outputMidi);
        clearKeyboardStates();
    }
    panicLatched = panicOn;
}

void TrevantaAudioProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    runCycle (audio, midi, false);
}

// The host's own bypass runs the same cycle as "bypass", so that the notes a
// chord started still end when their keys are released.
void TrevantaAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    runCycle (audio, midi, true);
}

void TrevantaAudioProcessor::runCycle (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, bool hostBypass)
{
    audio.clear();
    const int numSamples = audio.getNumSamples();

    // A block of no samples (VST3 hosts send them to pass parameters) changes
    // and emits nothing: the page's notes stay queued, the host's wait.
    if (numSamples == 0)
    {
        noteRouter.holdForNextBlock (midi);
        midi.clear();
        return;
    }

    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        noteRouter.deactivate();

    const bool pageKeyboardsPlay = ! uiSettings.performanceMode.load (std::memory_order_relaxed);

    // Panic first: it forgets the page keyboards' notes, so a page note-on
    // injected before it would sound after the burst with no note-off to come.
    outputMidi.clear();
    handlePanic();

    pagePresses.clear();
    if (pageKeyboardsPlay)
        inputKeyboardState.processNextMidiBuffer (pagePresses, 0, numSamples, true);

    // One reading of the parameters for the whole block.
    auto settings = readEngineSettings (parameters);
    settings.bypass = settings.bypass || hostBypass;
    noteRouter.processBlock (midi, pagePresses, numSamples, currentSampleRate, settings, settingControls, outputMidi);

    if (pageKeyboardsPlay)
        addPagePresses (outputKeyboardState, outputMidi, numSamples);

    captureRecorder.recordCaptureBlock (outputMidi, sampleCounter, numSamples, currentSampleRate, getPlayHead());
    sampleCounter += numSamples;

    handOver (midi);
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

// A host's buffer may be far smaller than a dense block's output (JUCE's VST3
// wrapper starts its own at 2 KB), and growing it would allocate on the audio
// thread. The host is handed our storage instead and its buffer becomes ours;
// when that is not one of our own, the spare takes its place. A host that keeps
// its buffer from block to block, as the wrappers do, never sees a reallocation.
void TrevantaAudioProcessor::handOver (juce::MidiBuffer& midi)
{
    midi.swapWith (outputMidi);
    const auto* storage = outputMidi.data.getRawDataPointer();
    if (std::find (ownOutputStorage.begin(), ownOutputStorage.end(), storage) == ownOutputStorage.end())
        outputMidi.swapWith (spareOutputMidi);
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

// A CLAP host's bypass switch drives "bypass" itself, as the wrapper adds no
// bypass of its own. The VST3 keeps the bypass JUCE's wrapper adds (hosts'
// saved sessions know its parameter), which runs the same cycle.
juce::AudioProcessorParameter* TrevantaAudioProcessor::getBypassParameter() const
{
    return is_clap ? parameters.bypass : nullptr;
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
