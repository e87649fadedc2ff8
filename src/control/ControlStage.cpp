/*
 * Stands between the MIDI input and the next listener and decides, message by message, whether a
 * control uses it up. handleInput() reads a message into a source with its press or release,
 * offers it first to learning, then to the bindings table, and forwards what neither takes. The
 * learning state and the suggested pad are single atomic words, so the cycle reads each whole;
 * notices carry results back to the GUI. A suggested chord pressed too early is tried again from
 * beginCycle() until the GUI has chosen or the control is let go.
 */
#include "control/ControlStage.h"

namespace {

constexpr std::uint64_t NO_PAD = 0xFF;

} // namespace

ControlStage::ControlStage(MidiInputListener& next, ControlActions& actions)
    : _next(next)
    , _actions(actions)
    , _tables(nullptr)
    , _learn(packed(Learn::OFF, ControlCommand::NONE))
    , _suggestion(NO_PAD)
    , _learnedWaiting(false)
    , _suggestDown(false)
    , _suggestWaiting(false)
    , _suggestVelocity(SUGGESTED_VELOCITY)
{
}

// ---- CYCLE ----

void ControlStage::beginCycle()
{
    // The GUI answers a learned source with a table, whatever it made of it.
    if (_tables.take())
        _learnedWaiting = false;
    // The next stage starts its cycle before a waiting chord is tried again; false, so that the
    // GUI is not asked anew every cycle.
    _next.beginCycle();
    if (_suggestWaiting)
        trySuggested(false);
}

void ControlStage::handleInput(MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    // System and real-time messages, and running data, are nobody's control.
    if (bytes.size() < 2 || bytes[0] < 0x80 || bytes[0] >= 0xF0 || bytes[1] >= 0x80) {
        _next.handleInput(event);
        return;
    }
    ControlSource source;
    source.channel = bytes[0] & 0x0F;
    source.number = bytes[1];
    bool press = false;
    bool release = false;
    unsigned int value = 0;
    switch (bytes[0] & 0xF0) {
    case 0xB0: {
        if (bytes.size() < 3) {
            _next.handleInput(event);
            return;
        }
        source.type = ControlSource::CC;
        value = bytes[2];
        // Channel 2 in the status byte and number 20 give 2 * 128 + 20 = 276. The values 10, 70,
        // 90, 20 press at 70 and release at 20; 90 is no new press, since the bit is already set.
        const std::size_t edge = source.channel * ControlTable::NUMBERS + source.number;
        const bool high = value >= 64;
        press = high && !_high[edge];
        release = !high && _high[edge];
        // Kept before learning looks at the message, so a control learned at 70 does not press
        // again at 90.
        _high[edge] = high;
        break;
    }
    case 0x90:
    case 0x80:
        source.type = ControlSource::NOTE;
        press = (bytes[0] & 0xF0) == 0x90 && bytes.size() >= 3 && bytes[2] > 0;
        release = !press;
        value = press ? bytes[2] : 0;
        break;
    case 0xC0:
        source.type = ControlSource::PROGRAM;
        press = true;
        value = source.number;
        break;
    default:
        // Pitch bend and aftertouch.
        _next.handleInput(event);
        return;
    }
    // Learning comes before the table, so a control already bound can be bound anew.
    if (learned(source, press))
        return;
    const ControlTable* table = _tables.current();
    const ControlCommand command = table == nullptr
        ? ControlCommand::NONE
        : table->command(source.type, source.channel, source.number);
    if (command != ControlCommand::NONE) {
        bound(command, source, press, release, value);
        return;
    }
    // Until the table that binds it comes, a source just learned is a control already.
    if (_learnedWaiting && _learned.covers(source))
        return;
    _next.handleInput(event);
}

bool ControlStage::learned(const ControlSource& source, bool press)
{
    const std::uint16_t learn = _learn.load(std::memory_order_acquire);
    const auto state = static_cast<Learn>(learn >> 8);
    if (state == Learn::OFF || state == Learn::PICK)
        return false;
    const ControlTable* table = _tables.current();
    const bool padNote = source.type == ControlSource::NOTE && source.channel == 0;
    if (state == Learn::PADS) {
        // Only the hits: a release on the pads' channel still ends what the pads hold.
        if (!padNote || !press)
            return false;
        notify(ControlNotice::PAD_NOTE, ControlCommand::NONE, source, source.number);
        return true;
    }
    const auto command = static_cast<ControlCommand>(learn & 0xFF);
    const ControlCommandInfo& info = controlCommandInfo(command);
    // A control's press (any value, for a command that takes every value), of a kind the
    // command takes, and none of the pads' own notes.
    const bool moved = press || (info.continuous && source.type == ControlSource::CC);
    if (!moved || (info.sources & ControlSource::bit(source.type)) == 0
        || (padNote && table != nullptr && table->padNote(source.channel, source.number)))
        return false;
    // The GUI may have changed what is learned since the load; the exchange then fails, the newer
    // choice stands and the message goes on as if nothing were being learned.
    std::uint16_t expected = learn;
    if (!_learn.compare_exchange_strong(
            expected, packed(Learn::OFF, ControlCommand::NONE), std::memory_order_acq_rel))
        return false;
    _learned = { source, command };
    _learnedWaiting = true;
    notify(ControlNotice::LEARNED, command, source);
    return true;
}

void ControlStage::bound(ControlCommand command, const ControlSource& source, bool press,
    bool release, unsigned int value)
{
    const std::uint16_t learn = _learn.load(std::memory_order_acquire);
    // A press while picking does not run its command, even if the GUI changed the state just now
    // and the exchange fails. Releases go past this test, so a suggested chord held since before
    // is still let go.
    if (press && static_cast<Learn>(learn >> 8) == Learn::PICK) {
        std::uint16_t expected = learn;
        if (_learn.compare_exchange_strong(
                expected, packed(Learn::OFF, ControlCommand::NONE), std::memory_order_acq_rel))
            notify(ControlNotice::PICKED, command, source);
        return;
    }
    const ControlCommandInfo& info = controlCommandInfo(command);
    if (info.continuous) {
        if (source.type == ControlSource::CC)
            act(command, source, value);
        return;
    }
    if (command == ControlCommand::PLAY_SUGGESTED) {
        if (press) {
            _suggestDown = true;
            _suggestVelocity = source.type == ControlSource::NOTE ? value : SUGGESTED_VELOCITY;
            trySuggested(true);
        } else if (release && _suggestDown) {
            // Letting go also cancels a press still waiting for the GUI's choice, so no chord
            // starts after its control is up.
            _suggestDown = false;
            _suggestWaiting = false;
            _actions.releaseSuggested();
        }
        return;
    }
    if (press)
        act(command, source, value);
}

void ControlStage::act(ControlCommand command, const ControlSource& source, unsigned int value)
{
    // run() is called only for MIDI-side commands; where it returns false, the GUI is told to run
    // the command instead.
    const bool here = controlCommandInfo(command).midiSide && _actions.run(command, value);
    notify(here ? ControlNotice::DONE : ControlNotice::RUN, command, source, value);
}

void ControlStage::trySuggested(bool ask)
{
    // One load gives the pad and the hit it was chosen after, so the two belong together. 0x703 is
    // pad 3 chosen after hit 7: with latestHit() at 8 it is out of date.
    const std::uint64_t chosen = _suggestion.load(std::memory_order_acquire);
    if ((chosen >> 8) != _actions.latestHit()) {
        // The GUI has not heard of the latest hit yet: it chooses, and the next cycle plays.
        if (ask)
            notify(ControlNotice::ASK_SUGGESTION, ControlCommand::PLAY_SUGGESTED, {});
        _suggestWaiting = true;
        return;
    }
    _suggestWaiting = false;
    const std::uint64_t pad = chosen & 0xFF;
    if (pad >= 16) {
        notify(ControlNotice::NO_SUGGESTION, ControlCommand::PLAY_SUGGESTED, {});
        return;
    }
    _actions.pressSuggested(static_cast<unsigned int>(pad), _suggestVelocity);
}

void ControlStage::inputLost()
{
    // The releases may never come, so the edges start over: a control change still at 64 or above
    // presses again with its next message.
    _high.reset();
    _suggestDown = false;
    _suggestWaiting = false;
    // The pads stage lets go of the suggested chord with the rest the input held.
    _next.inputLost();
}

void ControlStage::notify(ControlNotice::Kind kind, ControlCommand command,
    const ControlSource& source, unsigned int value)
{
    ControlNotice notice;
    notice.kind = kind;
    notice.command = command;
    notice.source = source;
    notice.value = static_cast<std::uint16_t>(value);
    _notices.push(notice);
}

// ---- GUI ----

void ControlStage::learn(Learn state, ControlCommand command)
{
    _learn.store(packed(state, command), std::memory_order_release);
}

ControlStage::Learn ControlStage::learning() const
{
    return static_cast<Learn>(_learn.load(std::memory_order_acquire) >> 8);
}

void ControlStage::suggestion(std::uint32_t hit, int pad)
{
    // A pad outside 0 to 15 is stored as no pad, so a negative one cannot spill into the bits of
    // the hit.
    const std::uint64_t low = pad < 0 || pad >= 16 ? NO_PAD : static_cast<std::uint64_t>(pad);
    _suggestion.store((static_cast<std::uint64_t>(hit) << 8) | low, std::memory_order_release);
}
