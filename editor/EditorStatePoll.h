#pragma once

#include "editor/PageBridge.h"

// What reaches the page without a call from it: replaced states, finished MIDI
// learns, held notes and chord names, the capture's progress and update offers.
// Each tick compares the processor with what was last sent and sends only the
// changes, in a fixed order. A page that has just said it is ready has seen
// nothing yet: the next tick sends it everything that differs from a fresh page.
class EditorStatePoll
{
public:
    EditorStatePoll (EditedProcessor& processor, PageBridge& bridge, PageHost& host);

    void tick();

private:
    bool isPageListening();
    void forgetWhatWasSent();
    void checkStateLoad();
    void checkMidiLearn();
    void checkKeyboards();
    void checkCapture();
    void checkUpdateNotification();

    EditedProcessor& processor;
    PageBridge& bridge;
    PageHost& host;

    int lastSeenStateLoadCounter;
    int lastSeenPageReadyCount = 0;
    juce::String lastInputChord, lastOutputChord;
    int lastCaptureState = 0;
    int lastCaptureEventCount = -1;
    double lastCaptureLengthSeconds = -1.0;
    bool lastCaptureFull = false;
    bool lastCaptureStartFailed = false;
    juce::Array<int> lastInputNotes, lastOutputNotes;
};
