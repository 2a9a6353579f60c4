/*
 * Compares the current state with what was last sent to the page and emits an event where the two
 * differ. Each tick looks for a state load first, whether or not a page listens, and goes on to
 * the other checks only once a page has reported ready. The remembered values stand for what the
 * page knows, so they change together with an emit and are forgotten when the page starts anew.
 */
#include "editor/EditorStatePoll.h"

#include "editor/PagePayload.h"
#include "engine/ChordNaming.h"

// Starting from the current counter keeps loads made before this object existed from counting as
// new on the first tick.
EditorStatePoll::EditorStatePoll (EditedProcessor& p, PageBridge& b, PageHost& h)
    : processor (p), bridge (b), host (h), lastSeenStateLoadCounter (p.getStateLoadCounter())
{
    lastInputNotes.ensureStorageAllocated (16);
    lastOutputNotes.ensureStorageAllocated (16);
}

void EditorStatePoll::tick()
{
    // The page asks for its UI state itself as it starts, so a state load that
    // comes before it listens is not missed; the window follows at once.
    checkStateLoad();

    if (! isPageListening())
        return;

    checkMidiLearn();
    checkKeyboards();
    checkCapture();
    checkUpdateNotification();
}

bool EditorStatePoll::isPageListening()
{
    // A page that loads again raises the count, say from 1 to 2, and knows nothing of what the
    // earlier one was sent.
    if (bridge.pageReadyCount != lastSeenPageReadyCount)
    {
        lastSeenPageReadyCount = bridge.pageReadyCount;
        forgetWhatWasSent();
    }

    return lastSeenPageReadyCount > 0;
}

void EditorStatePoll::forgetWhatWasSent()
{
    // Empty lists match a keyboard with no notes held, so only held notes are sent again. The
    // capture's -1 values match no real count or length, so its status always is.
    lastInputNotes.clearQuick();
    lastOutputNotes.clearQuick();
    lastInputChord.clear();
    lastOutputChord.clear();
    lastCaptureState = 0;
    lastCaptureEventCount = -1;
    lastCaptureLengthSeconds = -1.0;
    bridge.updateNotificationPending = bridge.pendingUpdateVersion.isNotEmpty();
}

void EditorStatePoll::checkStateLoad()
{
    const int counter = processor.getStateLoadCounter();
    if (counter == lastSeenStateLoadCounter)
        return;

    // Several loads between two ticks lead to one refresh. As this runs before checkMidiLearn, the
    // pending parameter is cleared before that asks for a finished learn.
    lastSeenStateLoadCounter = counter;
    // A replaced state cancels an armed learn; the page is not told.
    bridge.midiLearnSession.pendingLearnParameter.clear();

    for (const auto& event : bridge.presetSession.createRefreshEvents())
        host.emitToPage (event.name, event.payload);

    host.emitToPage ("uiStateChanged", bridge.getUIState());
    host.reapplyStoredWindowSize();
}

void EditorStatePoll::checkMidiLearn()
{
    if (const auto finished = bridge.midiLearnSession.completeMidiLearn())
        host.emitToPage (finished->name, finished->payload);
}

void EditorStatePoll::checkKeyboards()
{
    const auto in = processor.getHeldInputNotes();
    const auto out = processor.getHeldOutputNotes();
    if (in == lastInputNotes && out == lastOutputNotes)
        return;

    lastInputNotes = in;
    lastOutputNotes = out;
    host.emitToPage ("keyboardStateChanged", makePayloadObject ({ { "inputNotes", makePayloadArray (in) },
                                                                  { "outputNotes", makePayloadArray (out) } }));

    // Names are worked out only after the notes changed, and sent only when a name differs, so
    // another voicing with the same name sends notes alone.
    const auto inName = getChordName (in);
    const auto outName = getChordName (out);
    if (inName == lastInputChord && outName == lastOutputChord)
        return;

    lastInputChord = inName;
    lastOutputChord = outName;
    host.emitToPage ("chordsChanged", makePayloadObject ({ { "inputChord", inName }, { "outputChord", outName } }));
}

void EditorStatePoll::checkCapture()
{
    // The length is compared with the last one sent, not the last one seen, so small steps add up:
    // after 2.0000, 2.0006 is held back and 2.0012 is sent.
    const auto status = processor.getCaptureRecorder().getCaptureStatus();
    if (status.state == lastCaptureState && status.eventCount == lastCaptureEventCount &&
        status.full == lastCaptureFull && status.startFailed == lastCaptureStartFailed &&
        std::abs (status.lengthSeconds - lastCaptureLengthSeconds) <= 0.001)
        return;

    lastCaptureState = status.state;
    lastCaptureEventCount = status.eventCount;
    lastCaptureLengthSeconds = status.lengthSeconds;
    lastCaptureFull = status.full;
    lastCaptureStartFailed = status.startFailed;
    host.emitToPage ("midiCaptureChanged", makePayloadObject ({ { "state", status.state },
                                                                { "eventCount", status.eventCount },
                                                                { "lengthSeconds", status.lengthSeconds },
                                                                { "full", status.full },
                                                                { "startFailed", status.startFailed } }));
}

void EditorStatePoll::checkUpdateNotification()
{
    if (! bridge.updateNotificationPending)
        return;

    // Cleared so that later ticks do not repeat the event; forgetWhatWasSent sets it again for a
    // new page while a version is known.
    bridge.updateNotificationPending = false;
    host.emitToPage ("updateStateChanged", makePayloadObject ({ { "available", true },
                                                                { "version", bridge.pendingUpdateVersion },
                                                                { "url", bridge.pendingUpdateUrl } }));
}
