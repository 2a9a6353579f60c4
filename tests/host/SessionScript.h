#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// A long session scripted once and played through any Trevanta processor:
// the hosted plug-in and the program code run directly. What comes out is
// written as one line per event, by meaning, so that the two runs compare.
namespace SessionScript
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// How a run reads and applies the state document: each host wraps it its own way.
struct DocumentAccess
{
    std::function<juce::String()> read;
    std::function<void (const juce::String&)> apply;
};

// The plug-in's own block as it is, with no host's wrapping: the document
// and a zero byte.
inline DocumentAccess ownBlockAccess (juce::AudioProcessor& processor)
{
    const auto read = [&processor]
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()),
                                       (int) strnlen (static_cast<const char*> (block.getData()), block.getSize()));
    };
    const auto apply = [&processor] (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream (block, false).writeString (text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    };
    return { read, apply };
}

struct Input
{
    int sample;
    juce::MidiMessage message;
};

inline Input on (int sample, int note, int velocity = 100, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
}

inline Input off (int sample, int note, int velocity = 0, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOff (channel, note, (juce::uint8) velocity) };
}

inline Input cc (int sample, int controller, int value, int channel = 1)
{
    return { sample, juce::MidiMessage::controllerEvent (channel, controller, value) };
}

inline juce::String describe (const juce::MidiMessage& m)
{
    const auto channel = juce::String (m.getChannel()) + " ";
    if (m.isNoteOn())
        return "on " + channel + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity());
    if (m.isNoteOff())
        return "off " + channel + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity());
    if (m.isController())
        return "cc " + channel + juce::String (m.getControllerNumber()) + " " + juce::String (m.getControllerValue());
    return "raw " + juce::String::toHexString (m.getRawData(), m.getRawDataSize());
}

class Session
{
public:
    Session (juce::AudioProcessor& p, DocumentAccess d) : processor (p), document (std::move (d)) {}

    void block (std::vector<Input> events)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.message, e.sample);

        audio.clear();
        processor.processBlock (audio, midi);

        // A VST3 host gets controllers ahead of notes at the same sample position.
        std::vector<std::pair<int, juce::MidiMessage>> produced;
        for (const auto m : midi)
            produced.emplace_back (m.samplePosition, m.getMessage());
        std::stable_sort (produced.begin(), produced.end(),
                          [] (const auto& a, const auto& b)
                          {
                              const auto rank = [] (const auto& e)
                              { return std::make_pair (e.first, e.second.isNoteOnOrOff() ? 1 : 0); };
                              return rank (a) < rank (b);
                          });

        for (const auto& [sample, message] : produced)
            lines.add (juce::String (blockIndex) + " " + juce::String (sample) + " " + describe (message));
        ++blockIndex;
    }

    void idle (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            block ({});
    }

    // Set between blocks, as a host's automation does; the next block sees it.
    // Found by name, which every host keeps (an LV2 host orders parameters by symbol).
    void set (const char* parameterName, float normalised)
    {
        for (auto* parameter : processor.getParameters())
        {
            if (parameter->getName (100) == parameterName)
            {
                parameter->setValueNotifyingHost (normalised);
                return;
            }
        }
        lines.add ("no parameter " + juce::String (parameterName));
    }

    void changeDocument (const std::function<void (juce::XmlElement&)>& change)
    {
        auto xml = juce::parseXML (document.read());
        if (xml == nullptr)
        {
            lines.add ("unreadable state document");
            return;
        }
        change (*xml);
        document.apply (xml->toString());
    }

    juce::AudioProcessor& processor;
    DocumentAccess document;
    juce::StringArray lines;

private:
    juce::AudioBuffer<float> audio { 2, blockSize };
    int blockIndex = 0;
};

constexpr const char* bypass = "Global Bypass";
constexpr const char* panic = "Panic (Kill All)";
constexpr const char* mode = "Engine Mode";
constexpr const char* quantizeScale = "Quantize Scale";

// The lines a run produced; the processor must have been prepared at sampleRate and blockSize.
inline juce::StringArray play (juce::AudioProcessor& processor, DocumentAccess document)
{
    Session s (processor, std::move (document));

    // Buffered chords, a pass-through note with the sustain pedal, a note released early.
    s.block ({ on (10, 48), on (20, 52, 90), on (30, 55, 80) });
    s.idle (3);
    s.block ({ on (100, 72), cc (200, 64, 127), off (300, 48, 64) });
    s.block ({ on (0, 29), off (5, 52), off (6, 55), off (400, 29) });
    s.block ({ on (50, 43), on (60, 47, 127), on (70, 50) });
    s.block ({ off (20, 47) });
    s.idle (2);
    s.block ({ off (30, 43), off (40, 50), off (100, 72), cc (300, 64, 0) });

    // Stream mode voices at once; a chord on channel 2 and a note released in its own block.
    s.set (mode, 1.0f);
    s.block ({ on (0, 40), on (128, 44), on (256, 47, 70, 2) });
    s.block ({ on (10, 31), off (11, 31), on (20, 57), off (400, 57) });
    s.block ({ off (0, 44), off (5, 40), off (6, 47, 0, 2) });

    // Controllers learned through the state document: one picks the style, one the split.
    s.changeDocument (
        [] (juce::XmlElement& xml)
        {
            auto* styleLink = xml.createNewChildElement ("MidiLink");
            styleLink->setAttribute ("cc", 21);
            styleLink->setAttribute ("param", "style");
            auto* splitLink = xml.createNewChildElement ("MidiLink");
            splitLink->setAttribute ("cc", 22);
            splitLink->setAttribute ("param", "insplit");
        });
    s.block ({ cc (100, 21, 127), on (200, 45), cc (300, 7, 90) });
    s.block ({ cc (0, 22, 80), off (100, 45), on (200, 70) });
    s.block ({ off (10, 70), cc (20, 21, 30), on (40, 66), on (50, 48) });

    // A host save while notes sound, changes, then the restore of the saved state.
    juce::MemoryBlock saved;
    s.processor.getStateInformation (saved);
    s.set (mode, 0.0f);
    s.set (quantizeScale, 1.0f);
    s.block ({ on (0, 33), off (1, 33), on (100, 36), on (120, 41) });
    s.idle (3);
    s.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    s.block ({ off (0, 66), off (10, 48), off (20, 36), off (30, 41) });
    s.block ({ on (5, 38), cc (50, 21, 64) });
    s.block ({ off (5, 38) });

    // Bypass: everything passes but keyswitches and learned controllers still act.
    s.set (bypass, 1.0f);
    s.block ({ on (0, 30), on (10, 50), cc (20, 21, 0), cc (30, 1, 64) });
    s.block ({ off (0, 30), off (10, 50) });
    s.set (bypass, 0.0f);
    s.block ({ on (0, 52), on (1, 55) });

    // Panic with chord notes sounding, held on, then let go.
    s.block ({ on (0, 60), on (2, 63) });
    s.set (panic, 1.0f);
    s.block ({ on (100, 46) });
    s.block ({ off (0, 52), off (1, 55), off (2, 60), off (3, 63), off (4, 46) });
    s.set (panic, 0.0f);
    s.block ({});

    // A preset's document through the host state block, then buffered chords again.
    s.changeDocument (
        [] (juce::XmlElement& xml)
        {
            xml.deleteAllChildElementsWithTagName ("MidiLink");
            xml.setAttribute ("mode", "0");
            xml.setAttribute ("insplit", juce::String (72.0 / 127.0));
            xml.setAttribute ("intrans", "0.5");
            xml.setAttribute ("maxhigh", "0.8");
            xml.setAttribute ("lownote", juce::String (28.0 / 127.0));
            xml.setAttribute ("highnote", juce::String (100.0 / 127.0));
        });
    s.block ({ on (0, 24), off (10, 24), on (20, 60), on (30, 64), on (40, 67), on (50, 71) });
    s.idle (3);
    s.block ({ cc (0, 21, 100), on (100, 62), on (200, 65) });
    s.idle (3);
    s.block ({ off (0, 60), off (1, 64), off (2, 67), off (3, 71), off (4, 62), off (5, 65) });
    s.idle (2);
    return s.lines;
}

// The notes still sounding after the lines, by channel and note number.
inline std::set<std::pair<int, int>> soundingAfter (const juce::StringArray& lines)
{
    std::set<std::pair<int, int>> sounding;
    for (const auto& line : lines)
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() < 6)
            continue;

        const auto channel = words[3].getIntValue();
        const auto number = words[4].getIntValue();
        if (words[2] == "on")
            sounding.insert ({ channel, number });
        else if (words[2] == "off")
            sounding.erase ({ channel, number });
        else if (words[2] == "cc" && (number == 120 || number == 123))
            for (auto it = sounding.begin(); it != sounding.end();)
                it = it->first == channel ? sounding.erase (it) : std::next (it);
    }
    return sounding;
}
} // namespace SessionScript
