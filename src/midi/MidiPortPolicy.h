#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The one rule book of the MIDI ports, shared by the engine's start-up and the port watcher: the
// names of the program's own clients and ports, which port a direction takes ("MPD" for the
// input, "FLUID" for the output), the through-port rule, and the console lines that tell of it.
// Pure functions of their arguments: any thread.
class MidiPortPolicy {
public:
    MidiPortPolicy() = delete;

    // The ALSA sequencer clients of the input and the output; on JACK one client holds both
    // ports, so that both run in the same cycle.
    static constexpr const char* INPUT_CLIENT = "ZrMidiIn";
    static constexpr const char* OUTPUT_CLIENT = "ZrMidiOut";
    static constexpr const char* JACK_CLIENT = "ZrMidi";
    // The client that only lists the ALSA sequencer's ports, apart from the input thread.
    static constexpr const char* WATCH_CLIENT = "ZrMidiWatch";
    static constexpr const char* INPUT_PORT = "RtMidi Input";
    static constexpr const char* OUTPUT_PORT = "RtMidi Output";

    // "MPD" for the input, "FLUID" for the output.
    static const char* rule(bool input);
    // The name holds the direction's rule (case-sensitive, anywhere).
    static bool follows(bool input, const std::string& name);
    // The first port of names that follows the rule.
    static bool find(bool input, const std::vector<std::string>& names, std::size_t& index);
    // A port that echoes everything it receives, like the ALSA kernel's "Midi Through" client (JACK
    // bridges name their ports after the ALSA ones).
    static bool isThrough(const std::string& name);
    // Whether start-up's defaults would put the input and the output both on through ports:
    // every message sent would come back in, chord notes 36 to 51 as pad hits, for ever.
    static bool throughBothWays(const std::vector<std::string>& sources,
        const std::vector<std::string>& sinks,
        const std::function<bool(const std::string&)>& isOwn);
    // A port name RtMidi gives an ALSA port of this program's own clients ("client:port").
    static bool isOwnAlsa(const std::string& name);
    static bool isOwnAlsaInput(const std::string& name);

    // The console's words for a port: "MPD" or "Fluid Synth" for one of the rule, else
    // "MIDI input NAME" or "MIDI output NAME".
    static std::string described(bool input, const std::string& name);
    // "Found N MIDI input ports." or "Found N MIDI Output ports."
    static std::string foundLine(bool input, std::size_t count);
    // "Using MPD on port i", "Using MIDI output NAME on port i", ...
    static std::string usingLine(bool input, const std::string& name, std::size_t index);
    // "Could not find MPD. Using port 0 as default." or the output's line for port index.
    static std::string defaultLine(bool input, std::size_t index);
    // "Lost MPD on port i. Waiting for a port named like MPD."
    static std::string lostLine(bool input, const std::string& name, std::size_t index);
    // "Could not connect the MIDI input to NAME."
    static std::string notConnectedLine(bool input, const std::string& name);
    static const char* const LOOP_LINE;
    static const char* const ONLY_OWN_OUTPUT_LINE;
};
