/*
 * Passes each event to the JACK client if one is set, else to the ALSA one, else accepts it
 * unsent.
 */
#include "midi/MidiPortOutput.h"

#include "midi/AlsaMidiClient.h"
#include "midi/JackMidiClient.h"

void MidiPortOutput::backend(JackMidiClient* jack, AlsaMidiClient* alsa)
{
    _jack = jack;
    _alsa = alsa;
}

bool MidiPortOutput::send(const MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    bool sent = true;
    if (_jack)
        sent = _jack->send(bytes.data(), bytes.size());
    else if (_alsa)
        sent = _alsa->send(bytes.data(), bytes.size());
    // Runs even when the back end refused the event.
    if (_hook)
        _hook(event);
    return sent;
}
