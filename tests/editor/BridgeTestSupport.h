#pragma once

#include "editor/EditorStatePoll.h"
#include "editor/PageBridge.h"
#include "plugin/TrevantaAudioProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

// Stands in for the editor: records what the bridge and the poll ask of the
// window and the desktop instead of doing it.
struct RecordingPageHost : PageHost
{
    struct Event
    {
        juce::String name;
        juce::var payload;
    };

    void emitToPage (const juce::Identifier& eventName, const juce::var& payload) override
    {
        events.push_back ({eventName.toString(), payload});
    }

    void applyWindowSizePercent (int percent) override { appliedPercents.push_back (percent); }
    void reapplyStoredWindowSize() override { ++reappliedSizes; }
    bool showAudioMidiSettings() override { return false; }
    void openInBrowser (const juce::URL& address) override { openedAddresses.add (address.toString (true)); }
    void startExternalDrag (const juce::File& file) override { drags.push_back (file); }

    void launchFileDialog (const FileDialog& dialog, FileChosen onChosen) override
    {
        dialogs.push_back (dialog);
        chooseFile = std::move (onChosen);
    }

    juce::StringArray eventNames() const
    {
        juce::StringArray names;
        for (const auto& e : events)
            names.add (e.name);
        return names;
    }

    std::vector<Event> events;
    std::vector<int> appliedPercents;
    int reappliedSizes = 0;
    juce::StringArray openedAddresses;
    std::vector<juce::File> drags;
    std::vector<FileDialog> dialogs;
    FileChosen chooseFile;
};

// A processor with its own empty home folder, so that presets, settings and
// update files start afresh and the real user's files are never touched.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        home =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("editor-test-home", {});
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<TrevantaAudioProcessor>();
        bridge = std::make_unique<PageBridge> (*processor, host, false, "http://127.0.0.1:9");
    }

    void TearDown() override
    {
        bridge.reset();
        processor.reset();
        dispatchPendingMessages();
        setenv ("HOME", previousHome.c_str(), 1);
        home.deleteRecursively();
    }

    // Calls a native function as the web view does; the value it completed
    // with, or nothing when it has not completed (yet).
    std::optional<juce::var> call (const juce::String& name, const juce::Array<juce::var>& args = {})
    {
        for (const auto& function : bridge->getNativeFunctions())
        {
            if (function.name.toString() != name)
                continue;

            std::optional<juce::var> result;
            int completions = 0;
            function.body (args,
                           [&result, &completions] (juce::var value)
                           {
                               result = value;
                               ++completions;
                           });
            EXPECT_LE (completions, 1) << name;
            return result;
        }

        ADD_FAILURE() << "no native function " << name;
        return std::nullopt;
    }

    juce::var callAndComplete (const juce::String& name, const juce::Array<juce::var>& args = {})
    {
        const auto result = call (name, args);
        EXPECT_TRUE (result.has_value()) << name << " did not complete";
        return result.value_or (juce::var());
    }

    juce::File home;
    std::unique_ptr<TrevantaAudioProcessor> processor;
    RecordingPageHost host;
    std::unique_ptr<PageBridge> bridge;

private:
    std::string previousHome;
};
