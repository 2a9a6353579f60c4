/*
 * Builds the table of named functions the page can call, and carries each call on to the sessions,
 * the processor, the update checker or the host. The constructor fills the table; an entry then
 * checks its arguments, does its work, emits any resulting events and completes with the page's
 * answer. Callbacks that return to the bridge later hold a weak reference and do nothing once it
 * is gone. An update that was found is kept in the pending fields, which getUpdateInfo reports,
 * downloadUpdate opens and skipUpdate clears.
 */
#include "editor/PageBridge.h"

#include "editor/PagePayload.h"
#include "state/PresetExchange.h"
#include "state/SafeFileWrite.h"
#include "update/UpdateUrl.h"

#include <cmath>
#include <limits>

namespace
{
// juce::var casts a double to int unchecked and wraps a large integer; values
// from the page may be anything, so they are limited to the int range instead.
int toInt (const juce::var& value)
{
    // Only doubles and 64-bit integers are limited below; other types, such as bools and strings,
    // take juce::var's own conversion.
    if (! value.isDouble() && ! value.isInt64())
        return (int) value;

    const double number = value;
    // NaN compares false with both limits, so jlimit would let it through to a cast with no
    // defined result.
    if (std::isnan (number))
        return 0;

    // 3e9 becomes 2147483647, -3e9 becomes -2147483648 and 2.9 is cut to 2. A double holds both
    // limits exactly, so the cast cannot overflow.
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                               number);
}
} // namespace

// The sessions are declared before the processor member and so are built first, which is why they
// take the parameter p and not the member.
PageBridge::PageBridge (EditedProcessor& p, PageHost& h, bool standalone, juce::String server)
    : presetSession (p.getPresetLibrary()), midiLearnSession (p.getMidiLearn()), processor (p), host (h),
      isStandalone (standalone), updateChecker (std::move (server))
{
    // Comes last, when all members exist: the functions capture this and a reference to the
    // processor's UI settings, so the processor must outlive the bridge.
    addFunctions();
}

void PageBridge::add (const char* name, NativeFunction body)
{
    functions.push_back ({ name, std::move (body) });
}

void PageBridge::emit (const PageEvents& events)
{
    // Events reach the host in the order they were listed.
    for (const auto& event : events)
        host.emitToPage (event.name, event.payload);
}

// Registers a preset operation that takes one name. The member pointer selects the operation, so
// loading, saving, deleting and choosing the default share one argument check and one order of
// events and answer.
void PageBridge::addPresetFunction (const char* name,
                                    PresetSession::Result (PresetSession::*operation) (const juce::String&))
{
    add (name,
         [this, operation] (const juce::Array<juce::var>& args, Completion complete)
         {
             // Even a refused call has to complete: the page holds a promise that settles only
             // when the completion runs.
             if (args.isEmpty())
                 return complete (false);

             const auto result = (presetSession.*operation) (args[0].toString());
             // Sent whether or not the operation succeeded, and before the answer.
             emit (result.events);
             complete (result.succeeded);
         });
}

// Registers a setter for one UI setting. The given store function changes the value in memory, and
// the shared body does the checking, saving and answering.
void PageBridge::addUiSetting (const char* name, std::function<void (const juce::var&)> store)
{
    add (name,
         [this, store] (const juce::Array<juce::var>& args, Completion complete)
         {
             if (args.isEmpty())
                 return complete (false);

             // Has to come before the save, which would otherwise miss the new value.
             store (args[0]);
             processor.getUiSettings().saveUiState();
             complete (true);
         });
}

// Opens a file chooser and returns without waiting for it. The page's call has therefore been
// answered before a file is imported, and the outcome reaches the page only through the events the
// import function returns.
void PageBridge::openImportDialog (const juce::String& title, const juce::String& pattern,
                                   PageEvents (*import) (const PresetLibrary&, const juce::File&))
{
    host.launchFileDialog ({ title, pattern, false },
                           [bridge = juce::WeakReference<PageBridge> (this), import] (const juce::File& chosen)
                           {
                               // The user may answer after the bridge has been destroyed, and a
                               // cancelled dialog gives an empty File.
                               if (bridge == nullptr || chosen == juce::File())
                                   return;

                               bridge->emit (import (bridge->processor.getPresetLibrary(), chosen));
                           });
}

// Makes the callback that records an update, shared by the automatic and the manual check.
UpdateFoundCallback PageBridge::makeUpdateFoundCallback()
{
    return [bridge = juce::WeakReference<PageBridge> (this)] (const UpdateInfo& info)
    {
        // The pending fields are plain members without a lock, so they are written on the message
        // thread, whichever thread reports the update.
        juce::MessageManager::callAsync (
            [bridge, info]
            {
                // The bridge may have gone between the posting of this message and its turn.
                if (bridge == nullptr)
                    return;

                bridge->pendingUpdateUrl = info.url;
                bridge->pendingUpdateVersion = info.version;
                bridge->updateNotificationPending = true;
            });
    };
}

void PageBridge::startAutomaticUpdateCheck()
{
    // False marks a check the user did not ask for. No page call waits for its result, so the
    // completion is left empty.
    updateChecker.checkForUpdates (false, makeUpdateFoundCallback(), {});
}

juce::var PageBridge::getUIState() const
{
    // The settings are atomics and each is loaded by itself, so the values are not one joint
    // snapshot.
    const auto& ui = processor.getUiSettings();
    return makePayloadObject ({ { "themeIsLight", ui.themeIsLight.load() },
                                { "keyboardVisible", ui.keyboardVisible.load() },
                                { "lowestVisibleKey", ui.lowestVisibleKey.load() },
                                { "outputLowestVisibleKey", ui.lowestVisibleKeyOutput.load() },
                                { "windowSizePercent", ui.windowSizePercent.load() },
                                { "showResizeHandle", ! isStandalone } });
}

juce::var PageBridge::getUpdateInfo() const
{
    // A version still held keeps the offer available after the notification flag alone is cleared,
    // so a page that asks later still hears of it.
    return makePayloadObject ({ { "available", updateNotificationPending || pendingUpdateVersion.isNotEmpty() },
                                { "version", pendingUpdateVersion },
                                { "url", pendingUpdateUrl } });
}

void PageBridge::addFunctions()
{
    using Args = const juce::Array<juce::var>&;

    add ("getPresets",
         [this] (Args, Completion complete) { complete (makePayloadArray (presetSession.getPresets().strings)); });
    addPresetFunction ("loadPreset", &PresetSession::loadPreset);
    addPresetFunction ("savePreset", &PresetSession::savePreset);
    addPresetFunction ("deletePreset", &PresetSession::deletePreset);
    addPresetFunction ("setDefaultPreset", &PresetSession::setDefaultPreset);

    // Not registered through addPresetFunction, which would refuse a call without arguments.
    add ("factoryReset",
         [this] (Args, Completion complete)
         {
             const auto result = presetSession.factoryReset();
             emit (result.events);
             complete (result.succeeded);
         });

    add ("importPreset",
         [this] (Args, Completion complete)
         {
             openImportDialog ("Import Preset", "*.xml", PresetExchange::importPresetFile);
             // True means only that the dialog was requested, not that a preset was imported.
             complete (true);
         });

    add ("exportPreset",
         [this] (Args args, Completion complete)
         {
             if (args.isEmpty())
                 return complete (false);

             // Looked up before the dialog opens, so a preset that cannot be exported fails at
             // once instead of after the user has picked a target.
             const auto presetFile =
                 PresetExchange::findExportablePreset (processor.getPresetLibrary(), args[0].toString());
             if (presetFile == juce::File())
                 return complete (false);

             host.launchFileDialog ({ "Export Preset", "*.xml", true },
                                    [presetFile] (const juce::File& chosen)
                                    {
                                        // Needs only the two files and not the bridge, so no weak
                                        // reference is held here.
                                        if (chosen != juce::File())
                                            PresetExchange::exportPresetFile (presetFile, chosen);
                                    });
             complete (true);
         });

    add ("importPresetBundle",
         [this] (Args, Completion complete)
         {
             openImportDialog ("Import Preset Bundle", "*.json", PresetExchange::importPresetBundle);
             complete (true);
         });

    add ("exportPresetBundle",
         [this] (Args args, Completion complete)
         {
             // A call without arguments passes a void var on, so it is createPresetBundle that
             // decides what that selects.
             auto bundle = PresetExchange::createPresetBundle (processor.getPresetLibrary(),
                                                               args.isEmpty() ? juce::var() : args[0]);
             if (! bundle.has_value())
                 return complete (false);

             // The bundle is made before the dialog opens and travels in the callback, which then
             // needs neither the bridge nor the preset library.
             host.launchFileDialog ({ "Export Preset Bundle", "*.json", true },
                                    [bundle = *bundle] (const juce::File& chosen)
                                    {
                                        if (chosen != juce::File())
                                            PresetExchange::writePresetBundle (bundle, chosen);
                                    });
             complete (true);
         });

    add ("getCurrentPreset", [this] (Args, Completion complete) { complete (presetSession.getCurrentPreset()); });

    add ("panic",
         [this] (Args, Completion complete)
         {
             processor.requestPanic();
             complete (true);
         });

    add ("setWindowSize",
         [this] (Args args, Completion complete)
         {
             if (args.isEmpty())
                 return complete (false);

             // Resizing inside the web view's message handler is not safe on every platform.
             juce::MessageManager::callAsync (
                 [bridge = juce::WeakReference<PageBridge> (this), percent = toInt (args[0])]
                 {
                     // toInt has only brought the number into the int range; the editor's
                     // applyWindowSizePercent clamps it to a usable percentage.
                     if (bridge != nullptr)
                         bridge->host.applyWindowSizePercent (percent);
                 });
             complete (true);
         });

    add ("getUpdateInfo", [this] (Args, Completion complete) { complete (getUpdateInfo()); });

    add ("checkForUpdatesManual",
         [this] (Args, Completion complete)
         {
             // The completion is kept until the check reports back, so the page's promise stays
             // open meanwhile. Passing the same found callback lets a manual check fill the
             // pending fields that skipUpdate and downloadUpdate work on.
             updateChecker.checkForUpdates (true, makeUpdateFoundCallback(),
                                            [complete] (bool success, bool available, const UpdateInfo& info)
                                            {
                                                complete (makePayloadObject ({ { "success", success },
                                                                               { "available", available },
                                                                               { "version", info.version },
                                                                               { "url", info.url } }));
                                            });
         });

    add ("getUIState", [this] (Args, Completion complete) { complete (getUIState()); });

    // Without a parameter name the answer is -1, not false, so the page gets a number here too.
    add ("getMidiLearnAssignment", [this] (Args args, Completion complete)
         { complete (args.isEmpty() ? -1 : midiLearnSession.getMidiLearnAssignment (args[0].toString())); });

    // The emptiness test comes first, so args[0] is read only when it exists.
    add ("startMidiLearn", [this] (Args args, Completion complete)
         { complete (! args.isEmpty() && midiLearnSession.startMidiLearn (args[0].toString())); });

    add ("unlearnMidi", [this] (Args args, Completion complete)
         { complete (! args.isEmpty() && midiLearnSession.unlearnMidi (args[0].toString())); });

    add ("showAudioMidiSettings", [this] (Args, Completion complete) { complete (host.showAudioMidiSettings()); });

    // The lambdas below capture the settings object itself, not this local name for it, so they
    // remain valid after this function returns.
    auto& ui = processor.getUiSettings();
    addUiSetting ("saveTheme", [&ui] (const juce::var& v) { ui.themeIsLight = (bool) v; });
    addUiSetting ("saveScrollInput", [&ui] (const juce::var& v) { ui.lowestVisibleKey = toInt (v); });

    add ("noteOn",
         [this] (Args args, Completion complete)
         {
             // The arguments are the choice of keyboard, the note number and the velocity.
             if (args.size() < 3)
                 return complete (false);

             auto& keyboard = processor.getPageKeyboard ((bool) args[0]);
             // JUCE turns the velocity into a MIDI byte unchecked; out-of-range numbers would overflow.
             const auto velocity = (float) (double) args[2];
             // A velocity of 1.5 is played as 1.0 and one of -0.2 as 0.0. NaN is tested separately
             // because jlimit would return it unchanged.
             keyboard.noteOn (1, toInt (args[1]), std::isnan (velocity) ? 0.0f : juce::jlimit (0.0f, 1.0f, velocity));
             complete (true);
         });

    add ("noteOff",
         [this] (Args args, Completion complete)
         {
             if (args.size() < 2)
                 return complete (false);

             auto& keyboard = processor.getPageKeyboard ((bool) args[0]);
             // Uses channel 1 like noteOn: a note is released only on the keyboard and channel
             // that started it.
             keyboard.noteOff (1, toInt (args[1]), 0.0f);
             complete (true);
         });

    addUiSetting ("saveScrollOutput", [&ui] (const juce::var& v) { ui.lowestVisibleKeyOutput = toInt (v); });

    // Not registered through addUiSetting, because the window has to be resized between the save
    // and the answer.
    add ("saveKeyboardVisible",
         [this, &ui] (Args args, Completion complete)
         {
             if (args.isEmpty())
                 return complete (false);

             // Stored before the resize, since the editor reads this setting again to work out the
             // new height.
             ui.keyboardVisible = (bool) args[0];
             ui.saveUiState();
             // The window changes height with the keyboards at once.
             host.applyWindowSizePercent (ui.windowSizePercent);
             complete (true);
         });

    add ("skipUpdate",
         [this] (Args, Completion complete)
         {
             // The version has to be passed on before it is cleared below. With no update pending
             // the call still succeeds.
             if (pendingUpdateVersion.isNotEmpty())
                 skipVersion (pendingUpdateVersion);

             // All three fields go together; a version left behind would keep getUpdateInfo
             // reporting an update.
             updateNotificationPending = false;
             pendingUpdateVersion.clear();
             pendingUpdateUrl.clear();
             complete (true);
         });

    add ("downloadUpdate",
         [this] (Args, Completion complete)
         {
             // The page passes no address: the one opened is the one the update check stored,
             // provided it passes the URL test.
             if (! isOpenableUpdateUrl (pendingUpdateUrl))
                 return complete (false);

             host.openInBrowser (juce::URL (pendingUpdateUrl));
             complete (true);
         });

    add ("openLink",
         [this] (Args args, Completion complete)
         {
             // Only web pages: any other scheme would hand the page's text to the system's opener.
             if (args.isEmpty() || ! isOpenableUpdateUrl (args[0].toString()))
                 return complete (false);

             host.openInBrowser (juce::URL (args[0].toString()));
             complete (true);
         });

    add ("startMidiCapture",
         [this] (Args, Completion complete)
         {
             processor.getCaptureRecorder().startCapture();
             complete (true);
         });

    // The page's answer is whatever stopCapture returns.
    add ("stopMidiCapture",
         [this] (Args, Completion complete) { complete (processor.getCaptureRecorder().stopCapture()); });

    add ("resetMidiCapture",
         [this] (Args, Completion complete)
         {
             processor.getCaptureRecorder().resetCapture();
             complete (true);
         });

    add ("beginMidiDrag",
         [this] (Args, Completion complete)
         {
             // Exported before answering, so the page learns at once whether there is a file; only
             // the start of the drag is put off.
             const auto file = processor.getCaptureRecorder().exportCaptureToMidiFile (nullptr);
             if (file == juce::File() || ! file.existsAsFile())
                 return complete (false);

             // The drag must start after the page's mouse-down handler has returned.
             juce::MessageManager::callAsync (
                 [bridge = juce::WeakReference<PageBridge> (this), file]
                 {
                     if (bridge != nullptr)
                         bridge->host.startExternalDrag (file);
                 });
             complete (true);
         });

    // The drag's keyboard twin: the same file, saved where the user chooses.
    add ("saveMidiCapture",
         [this] (Args, Completion complete)
         {
             const auto file = processor.getCaptureRecorder().exportCaptureToMidiFile (nullptr);
             if (file == juce::File() || ! file.existsAsFile())
                 return complete (false);

             host.launchFileDialog ({ "Save Captured MIDI", "*.mid", true },
                                    [file] (const juce::File& chosen)
                                    {
                                        // The callback holds the path, not the contents, so the
                                        // exported file must still exist when the user confirms.
                                        if (chosen != juce::File())
                                            replaceFileWithCopy (file, chosen);
                                    });
             complete (true);
         });

    add ("pageReady",
         [this] (Args, Completion complete)
         {
             // A count, not a flag: a reloaded page raises it again, and the poll can notice by
             // comparing it with the count it last saw.
             ++pageReadyCount;
             complete (true);
         });
}
