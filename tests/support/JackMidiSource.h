#pragma once

#include <memory>
#include <string>
#include <vector>

class RtMidiOut;

// A stand-in pad controller on the test JACK server: one MIDI output port under a private client
// name. Its full name ("client:port") is what the engine's input lists.
class JackMidiSource {
public:
    explicit JackMidiSource(const std::string& portName = "MPD Pads");
    ~JackMidiSource();

    const std::string& fullName() const { return _fullName; }
    // One whole message (any length: system exclusive too).
    void send(const std::vector<unsigned char>& bytes);

private:
    std::unique_ptr<RtMidiOut> _out;
    std::string _fullName;
};
