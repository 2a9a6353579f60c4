#pragma once

#include "support/MessageLoop.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

// What a check handed to its callbacks, and on which thread. Copies share the
// record, so a check's callbacks may outlive the copy that started it.
class CheckOutcome
{
public:
    struct Result
    {
        bool success;
        bool available;
        UpdateInfo info;
    };

    struct Record
    {
        std::vector<UpdateInfo> offers;
        std::optional<Result> result;
        int results = 0;
        bool allOnMessageThread = true;
    };

    const Record* operator->() const { return record.get(); }

    UpdateFoundCallback offerCallback() const
    {
        return [r = record] (const UpdateInfo& info)
        {
            r->allOnMessageThread = r->allOnMessageThread && isMessageThread();
            r->offers.push_back (info);
        };
    }

    UpdateResultCallback resultCallback() const
    {
        return [r = record] (bool success, bool available, const UpdateInfo& info)
        {
            r->allOnMessageThread = r->allOnMessageThread && isMessageThread();
            r->result = Result{success, available, info};
            ++r->results;
        };
    }

    bool waitForResult() const
    {
        return runMessagesUntil ([r = record] { return r->result.has_value(); });
    }

private:
    static bool isMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }

    std::shared_ptr<Record> record = std::make_shared<Record>();
};

// Every test gets an empty home folder, so that the update files start absent
// and the real user's files are never touched; JUCE's application data folder
// on Linux lives inside HOME. Automatic checks start afresh as in a new process.
class UpdateFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("trevanta-update-test-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        automaticCheckStarted = false;
    }

    void TearDown() override
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File updateFolder() const { return home.getChildFile (".config/Kelvane/Trevanta"); }
    juce::File updateFile (const char* name) const { return updateFolder().getChildFile (name); }

    // The file's exact content, or nothing when it does not exist.
    std::optional<juce::String> fileText (const char* name) const
    {
        const auto file = updateFile (name);
        return file.existsAsFile() ? std::optional (file.loadFileAsString()) : std::nullopt;
    }

    void writeFile (const char* name, const juce::String& text) const
    {
        ASSERT_TRUE (updateFolder().createDirectory());
        ASSERT_TRUE (updateFile (name).replaceWithText (text));
    }

    juce::File home;
    juce::String previousHome;
};
