#pragma once

// The recorder's state; the page knows these values by number.
enum class CaptureState : int
{
    Idle = 0,
    Armed = 1,
    Recording = 2,
    Ready = 3
};

struct CaptureStatus
{
    int state = (int) CaptureState::Idle;
    int eventCount = 0;
    double lengthSeconds = 0.0;
    // The capture reached its bound and records nothing more.
    bool full = false;
    // The last start found no storage for a capture, so it did not start.
    bool startFailed = false;
};
