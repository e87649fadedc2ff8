#pragma once

// Real-time scheduling for the MIDI thread, within what the user's limits allow
// (RLIMIT_RTPRIO or CAP_SYS_NICE).
// Threads: request() acts on the calling thread only.
class RealtimePriority {
public:
    // The priority asked for; below JACK's usual 70 to 95, above every ordinary thread.
    static constexpr int PRIORITY = 60;

    // Switches the calling thread to SCHED_FIFO at PRIORITY, or at the highest the limits allow
    // when that is lower; false, and the thread unchanged, when none is allowed.
    static bool request();
};
