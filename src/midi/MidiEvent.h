#pragma once

#include <cstddef>
#include <vector>

// One MIDI message with the time since the previous incoming one. A value type: copied,
// never shared between threads.
class MidiEvent {
public:
    // Up to three bytes; a negative value means the byte is absent.
    MidiEvent(int status, int data1, int data2, double delta);
    // A whole incoming message, however long (system exclusive passes through intact).
    MidiEvent(const unsigned char* bytes, std::size_t size, double delta);

    std::vector<unsigned char>& message() { return _message; }
    const std::vector<unsigned char>& message() const { return _message; }
    double delta() const { return _delta; }
    void delta(double delta) { _delta = delta; }

    bool isNoteOn() const;
    bool isNoteOff() const;

    // Whether the output's capture keeps the message once sent: false for the program's own
    // housekeeping (panic's controller resets), which sounds to no one's playing.
    bool recordable() const { return _recordable; }
    void recordable(bool on) { _recordable = on; }

private:
    std::vector<unsigned char> _message;
    double _delta;
    bool _recordable = true;
};
