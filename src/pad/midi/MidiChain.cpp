/*
 * Runs the MIDI side one cycle at a time: beginCycle() sends what is due and runs the GUI's
 * commands, handleMidiMessage() plays each incoming message, and endCycle() sends the timed notes
 * of the cycle. The two run() methods only hand work to the stage that owns the state; program
 * changes and the panic messages are built here and go straight to the output. The entry points
 * step the shared clock before any stage works.
 */
#include "pad/midi/MidiChain.h"

#include "key/KeyState.h"

MidiChain::MidiChain(
    const std::atomic<std::size_t>& drops, MidiSender& port, MidiClock& clock, PadTable* firstTable)
    : _clock(clock)
    , _capture(_clock)
    , _output(port)
    , _tracker(_output)
    , _shaper(_tracker, _clock)
    , _pads(firstTable, _shaper, _output, _events, _clock)
    , _controls(_pads, *this)
    , _input(drops, _controls)
    , _scratch(0xB0, 0, 0, 0)
    , _channel(0)
{
    // Registered before the chain can be used from outside, so the pads' sources come first and
    // those of the auditions after them.
    for (unsigned int id = 0; id < PadStage::PAD_COUNT; ++id)
        _tracker.addSource();
    // The program's own resets, not playing: the capture leaves them out.
    _scratch.recordable(false);
}

void MidiChain::beginCycle()
{
    _clock.next();
    _output.beginCycle();
    _input.beginCycle();
    _shaper.beginCycle();
    MidiCommand command;
    while (_commands.pop(command)) {
        // Run first and counted as done after: a GUI thread that sees handled() reach its count
        // can rely on the command's effects being in place.
        run(command);
        _commands.done();
    }
    // Last, because a key pressed and let go between two cycles has its hit in the ring and its
    // release apart from it. Taken the other way round, the release would come before its own hit.
    _pads.releaseKeys();
}

void MidiChain::handleMidiMessage(MidiEvent& event)
{
    _clock.next();
    // The shaping stage sees the message first, so that what is due by its time goes out ahead of
    // what the message plays.
    _shaper.input(event);
    _input.handle(event);
}

void MidiChain::playPad(unsigned int id, MidiEvent& event, bool playMode)
{
    _clock.next();
    _pads.play(id, event, playMode);
}

void MidiChain::endCycle()
{
    _clock.next();
    _shaper.endCycle();
}

void MidiChain::run(const MidiCommand& command)
{
    switch (command.kind) {
    case MidiCommand::PAD:
        _pads.keyPressed(command);
        break;
    case MidiCommand::SOUND: {
        int notes[MidiCommand::NOTES];
        for (unsigned int i = 0; i < command.count; ++i)
            notes[i] = command.notes[i];
        // count may not exceed NOTES, the size of both arrays: nothing is checked here, the side
        // that pushes has to cap it.
        _tracker.sound(command.id, command.channel, command.velocity, notes, command.count);
        break;
    }
    case MidiCommand::RELEASE:
        _tracker.release(command.id);
        break;
    case MidiCommand::RELEASE_ALL:
        _shaper.releaseAll();
        break;
    case MidiCommand::PANIC:
        panic();
        break;
    case MidiCommand::PORT:
        switch (command.change) {
        case MidiPortChange::INPUT_CHANGED:
            // The controls' edges and what the input held, the pads' and the suggested chord.
            _controls.inputLost();
            _shaper.endLatched();
            break;
        case MidiPortChange::OUTPUT_LEAVING:
        case MidiPortChange::OUTPUT_GONE:
            // Silenced before the output is muted: in the other order, what silencing sends would
            // meet a muted output. The flag is true only for a port that is still there to be
            // told.
            _shaper.silence(command.change == MidiPortChange::OUTPUT_LEAVING);
            _output.mute(true);
            break;
        case MidiPortChange::OUTPUT_CHANGED:
            _output.mute(false);
            // What sources held while muted never reached the new port.
            _shaper.silence(false);
            break;
        }
        break;
    case MidiCommand::COUNTER:
        _pads.counter(command.counter);
        break;
    case MidiCommand::RESET_COUNTS:
        _pads.resetCounts();
        break;
    case MidiCommand::VOICE_LEADING:
        _pads.leading(command.on);
        break;
    case MidiCommand::PLAY:
        _shaper.settings(command.play, command.on);
        break;
    case MidiCommand::LATCH:
        _shaper.latch(command.on);
        break;
    case MidiCommand::TEMPO:
        _shaper.tempo(command.value);
        break;
    case MidiCommand::VELOCITY_CURVE:
        _pads.velocityCurve(static_cast<VelocityCurve::Kind>(command.value));
        break;
    case MidiCommand::KEY:
        // Latched chords end at once; held arpeggios play on in the new notes.
        _shaper.endLatched();
        _pads.retuneHeld();
        break;
    case MidiCommand::SUSTAIN:
        _pads.sustain(command.on);
        break;
    case MidiCommand::PROGRAM: {
        // The program number travels in the velocity field. On channel 9 the status byte becomes
        // 0xC9, and the message has two bytes.
        const unsigned char bytes[2]
            = { static_cast<unsigned char>(0xC0 | _channel), command.velocity };
        _scratch.message().assign(bytes, bytes + 2);
        _output.send(_scratch);
        break;
    }
    case MidiCommand::OUTPUT_CHANNEL:
        // Kept twice: here for program changes, in the pads stage for the notes.
        _channel = command.channel;
        _pads.outputChannel(command.channel);
        break;
    case MidiCommand::CAPTURE:
        _output.tap(command.on ? &_capture : nullptr);
        break;
    }
}

bool MidiChain::run(ControlCommand command, unsigned int value)
{
    switch (command) {
    case ControlCommand::PANIC:
        panic();
        return true;
    case ControlCommand::STYLE_NEXT:
        _shaper.nextStyle();
        return true;
    case ControlCommand::STYLE_PREVIOUS:
        _shaper.previousStyle();
        return true;
    case ControlCommand::LATCH:
        _shaper.toggleLatch();
        return true;
    case ControlCommand::TAP_TEMPO:
        _shaper.tapTempo();
        return true;
    case ControlCommand::TEMPO:
        // The shaper takes hundredths of a beat a minute, so a tempo of 120 goes on as 12000.
        _shaper.tempo(tempoOfValue(value) * 100);
        return true;
    default:
        return false;
    }
}

void MidiChain::pressSuggested(unsigned int pad, unsigned int velocity)
{
    _pads.pressSuggested(pad, velocity, KeyState::INSTANCE()->playMode());
}

void MidiChain::panic()
{
    // The program's own notes end first, then the messages below reach what it keeps no account
    // of.
    _shaper.silence(true);
    // Sustain off, all notes off, all sound off: what others hold on the synthesiser too.
    for (unsigned char channel = 0; channel < 16; ++channel)
        for (unsigned char controller : { 0x40, 0x7B, 0x78 }) {
            // Sent on all sixteen channels, whatever the output channel is: 16 times 3 makes 48
            // messages. Sustain off on channel 2 is 0xB2, 0x40, 0.
            const unsigned char bytes[3]
                = { static_cast<unsigned char>(0xB0 | channel), controller, 0 };
            _scratch.message().assign(bytes, bytes + 3);
            _output.send(_scratch);
        }
}
