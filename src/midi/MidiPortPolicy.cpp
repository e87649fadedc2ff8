/*
 * Decides from port names alone which port a direction takes, and words the console lines about
 * it. find() and described() both rest on follows(), so choice and wording keep to one rule, while
 * throughBothWays() combines find() with isThrough() to foresee where the defaults would lead.
 * Nothing is kept between calls.
 */
#include "midi/MidiPortPolicy.h"

#include <algorithm>
#include <cctype>

const char* const MidiPortPolicy::LOOP_LINE
    = "Port 0 is a MIDI through port both ways: the input stays unconnected, so the output cannot "
      "come back in.";
const char* const MidiPortPolicy::ONLY_OWN_OUTPUT_LINE
    = "Could not find FluidSynth. The only MIDI output port is this program's own input: the "
      "output stays unconnected.";

const char* MidiPortPolicy::rule(bool input)
{
    return input ? "MPD" : "FLUID";
}

bool MidiPortPolicy::follows(bool input, const std::string& name)
{
    return name.find(rule(input)) != std::string::npos;
}

bool MidiPortPolicy::find(bool input, const std::vector<std::string>& names, std::size_t& index)
{
    // The first match wins, so list order decides between several; without a match index keeps its
    // old value.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (follows(input, names[i])) {
            index = i;
            return true;
        }
    }
    return false;
}

bool MidiPortPolicy::isThrough(const std::string& name)
{
    std::string lower(name);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char may hold in non-ASCII names.
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("midi through") != std::string::npos;
}

bool MidiPortPolicy::throughBothWays(const std::vector<std::string>& sources,
    const std::vector<std::string>& sinks, const std::function<bool(const std::string&)>& isOwn)
{
    std::size_t index = 0;
    // A rule match in either direction replaces that default, so the loop cannot arise from
    // defaults alone.
    if (sources.empty() || find(true, sources, index) || !isThrough(sources[0]))
        return false;
    if (find(false, sinks, index))
        return false;
    // Own sinks are passed over: with an own port at 0 and Midi Through at 1, port 1 is tested. If
    // all are own, the answer is false.
    const auto sink = std::find_if_not(sinks.begin(), sinks.end(), isOwn);
    return sink != sinks.end() && isThrough(*sink);
}

bool MidiPortPolicy::isOwnAlsa(const std::string& name)
{
    // The colon ends the client name, so "ZrMidiInput:x" does not pass for "ZrMidiIn".
    return name.starts_with(std::string(INPUT_CLIENT) + ":")
        || name.starts_with(std::string(OUTPUT_CLIENT) + ":");
}

bool MidiPortPolicy::isOwnAlsaInput(const std::string& name)
{
    return name.starts_with(std::string(INPUT_CLIENT))
        && name.find(std::string(":") + INPUT_PORT) != std::string::npos;
}

std::string MidiPortPolicy::described(bool input, const std::string& name)
{
    if (follows(input, name))
        return input ? "MPD" : "Fluid Synth";
    return std::string(input ? "MIDI input " : "MIDI output ") + name;
}

std::string MidiPortPolicy::foundLine(bool input, std::size_t count)
{
    return "Found " + std::to_string(count)
        + (input ? " MIDI input ports." : " MIDI Output ports.");
}

std::string MidiPortPolicy::usingLine(bool input, const std::string& name, std::size_t index)
{
    return "Using " + described(input, name) + " on port " + std::to_string(index);
}

std::string MidiPortPolicy::defaultLine(bool input, std::size_t index)
{
    return std::string(input ? "Could not find MPD." : "Could not find FluidSynth.")
        + " Using port " + std::to_string(index) + " as default.";
}

std::string MidiPortPolicy::lostLine(bool input, const std::string& name, std::size_t index)
{
    // A lost port is no longer listed, so index is the place it last had.
    return "Lost " + described(input, name) + " on port " + std::to_string(index)
        + ". Waiting for a port named like " + rule(input) + ".";
}

std::string MidiPortPolicy::notConnectedLine(bool input, const std::string& name)
{
    return std::string("Could not connect the MIDI ") + (input ? "input" : "output") + " to " + name
        + ".";
}
