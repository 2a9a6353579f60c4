#pragma once

#include "capture/CaptureMidiFile.h"
#include "capture/CaptureRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <vector>

// A host position with a settable tempo and time signature; either may be
// missing, and the whole position may be missing.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (timeSignature);
        return info;
    }

    bool hasPosition = true;
    juce::Optional<double> bpm = 120.0;
    juce::Optional<TimeSignature> timeSignature = TimeSignature { 4, 4 };
};

// Points TMPDIR, where exports go, at a fresh folder for the test's lifetime.
class ScopedTemporaryFolder
{
public:
    ScopedTemporaryFolder()
        : previous (std::getenv ("TMPDIR") != nullptr ? juce::String (std::getenv ("TMPDIR")) : juce::String()),
          folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("trevanta-capture-test-"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryFolder()
    {
        if (previous.isEmpty())
            unsetenv ("TMPDIR");
        else
            setenv ("TMPDIR", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

private:
    juce::String previous;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryFolder)
};

inline juce::MidiBuffer makeBuffer (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer buffer;
    for (const auto& [message, position] : events)
        buffer.addEvent (message, position);
    return buffer;
}

inline juce::MidiMessage noteOn (int note, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
}

inline juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64);
}

inline juce::MidiMessage controller (int number, int value = 64)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}

inline std::vector<juce::uint8> readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

// Read back without JUCE's invented note-offs, so that missing ones show.
inline juce::MidiFile readMidiFile (juce::InputStream& in)
{
    juce::MidiFile midi;
    if (! midi.readFrom (in, false))
        return {};
    return midi;
}

inline juce::MidiFile readMidiFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? readMidiFile (in) : juce::MidiFile();
}

// A capture of the given messages at the given beats, as an export sees it.
inline CaptureSnapshot makeSnapshot (const std::vector<std::pair<juce::MidiMessage, double>>& messages)
{
    auto events = std::make_shared<CapturedEventList>();
    events->reserve ((int) messages.size());
    for (const auto& [message, beat] : messages)
        events->add (message.getRawData(), message.getRawDataSize(), beat);

    CaptureSnapshot snapshot;
    snapshot.events = events;
    snapshot.eventCount = events->size();
    return snapshot;
}

inline juce::MidiFile writeAndRead (const CaptureSnapshot& snapshot)
{
    juce::MemoryOutputStream bytes;
    if (! writeCaptureMidiFile (snapshot, bytes))
        return {};
    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    return readMidiFile (in);
}

// The file as Debian's midicsv reads it, one line per record; an independent
// reader that JUCE's writer and reader never meet.
inline juce::StringArray readWithMidicsv (const juce::File& file)
{
    juce::ChildProcess midicsv;
    if (! midicsv.start (juce::StringArray { "midicsv", file.getFullPathName() },
                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { "midicsv could not be started" };

    const auto output = midicsv.readAllProcessOutput();
    if (! midicsv.waitForProcessToFinish (30000) || midicsv.getExitCode() != 0)
        return { "midicsv failed: " + output };
    return juce::StringArray::fromLines (output.trimEnd());
}

// A track as "tick: bytes" lines, which read well in a failed comparison.
inline std::vector<juce::String> describe (const juce::MidiMessageSequence* track)
{
    std::vector<juce::String> lines;
    if (track != nullptr)
        for (const auto* holder : *track)
            lines.push_back (juce::String (juce::roundToInt (holder->message.getTimeStamp())) + ": "
                             + juce::String::toHexString (holder->message.getRawData(),
                                                          holder->message.getRawDataSize()));
    return lines;
}
