#include "pad/midi/PadStage.h"

#include "key/KeyState.h"
#include "midi/NoteTracker.h"

#include <cassert>

namespace {

bool isNoteMessage(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 2 && ((bytes[0] & 0xF0) == 0x90 || (bytes[0] & 0xF0) == 0x80);
}

bool isRelease(const std::vector<unsigned char>& bytes)
{
    return (bytes[0] & 0xF0) == 0x80 || (bytes.size() >= 3 && bytes[2] == 0);
}

const unsigned char NOTE_ON = 0x90 | PadStage::PAD_CHANNEL;
const unsigned char NOTE_OFF = 0x80 | PadStage::PAD_CHANNEL;
const unsigned char CONTROL = 0xB0 | PadStage::PAD_CHANNEL;
const unsigned char PRESSURE = 0xD0 | PadStage::PAD_CHANNEL;

} // namespace

PadStage::PadStage(PadTable* table, ChordSink& chords, MidiSender& output, PadEventQueue& events,
    const MidiClock& clock)
    : _chords(chords)
    , _output(output)
    , _events(events)
    , _clock(clock)
    , _tables(table)
    , _counter(nullptr)
    , _padOfHeldNote {}
    , _noteOfPad {}
    , _suggested(-1)
    , _sustain(false)
    , _pedal(false)
    , _hits(0)
    , _keyEvent(0x90, 0, 0, 0)
    , _copyEvent(0x90, 0, 0, 0)
    , _formEvent(0x90, 0, 0, 0)
    , _channel(0)
    , _leading(false)
    , _keyPlayed {}
    , _anyKeyReleased(0)
    , _keyReleaseRequests(0)
    , _keyReleasesDone(0)
    , _heldPads(0)
{
    _padOfHeldNote.fill(-1);
    for (std::atomic<std::uint32_t>& released : _keyReleased)
        released.store(0, std::memory_order_relaxed);
    // A message of the keyboard's or a copy per chord note never outgrows these.
    _keyEvent.message().reserve(16);
    _copyEvent.message().reserve(1 << 16);
    _formEvent.message().reserve(1 << 16);
}

// ---- CYCLE ----

void PadStage::beginCycle()
{
    _tables.take();
}

void PadStage::handleInput(MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    if (bytes.empty())
        return;
    if (bytes[0] == NOTE_ON || bytes[0] == NOTE_OFF) {
        // A data byte with its top bit set is no note: played, its velocity would reach the
        // synthesiser as a status byte (or, cut to seven bits, turn a hit into a release).
        if (bytes.size() < 2 || bytes[1] >= 128 || (bytes.size() >= 3 && bytes[2] >= 128))
            return;
        const unsigned char note = bytes[1];
        const bool release = isRelease(bytes);
        // A note's release ends the pad its hit played, also after a new table moved the notes.
        const int held = _padOfHeldNote[note];
        const int mapped = _tables.current()->padOfNote[note];
        if (release) {
            _padOfHeldNote[note] = -1;
            const int id = held >= 0 ? held : mapped;
            if (id < 0)
                return;
            if (_inputReleased[static_cast<unsigned int>(id)]) {
                _inputReleased[static_cast<unsigned int>(id)] = false;
                return;
            }
            _inputHeld[static_cast<unsigned int>(id)] = false;
            play(static_cast<unsigned int>(id), event, KeyState::INSTANCE()->playMode());
            return;
        }
        // A second hit of the note while a pad of another table holds it ends that hold first.
        if (held >= 0 && held != mapped)
            releaseFrom(static_cast<unsigned int>(held), note);
        if (mapped < 0)
            return;
        const unsigned int id = static_cast<unsigned int>(mapped);
        _padOfHeldNote[note] = static_cast<std::int8_t>(id);
        _noteOfPad[id] = note;
        _inputReleased[id] = false;
        _inputHeld[id] = true;
        if (bytes.size() >= 3)
            event.message()[2] = _curve.apply(bytes[2]);
        play(id, event, KeyState::INSTANCE()->playMode());
    } else if (_sustain && bytes[0] == CONTROL && bytes.size() >= 3
        && bytes[1] == SUSTAIN_CONTROLLER) {
        pedal(bytes[2] >= 64);
    } else if (bytes[0] != PRESSURE) {
        _output.send(event);
    }
}

void PadStage::inputLost()
{
    releaseInputPads();
}

void PadStage::play(unsigned int id, MidiEvent& event, bool playMode)
{
    const PadTable* table = _tables.current();
    assert(id < PAD_COUNT && table != nullptr && id < table->pads.size());
    const PadData& pad = table->pads[id];
    const std::vector<int>& notes = pad.outputNotes();
    const std::vector<unsigned char>& bytes = event.message();
    const bool note = isNoteMessage(bytes);
    const bool release = note && isRelease(bytes);
    // A latched pad's own hit ends it and plays nothing.
    const bool ends = note && !release && _chords.latched(id);

    PadNotice notice;
    notice.pad = static_cast<std::uint8_t>(id);
    notice.status = bytes.empty() ? 0 : bytes[0];
    notice.data1 = bytes.size() > 1 ? bytes[1] : -1;
    notice.data2 = bytes.size() > 2 ? bytes[2] : -1;
    notice.root = pad.chord().empty() || ends ? PadEvent::NO_ROOT
                                              : static_cast<std::uint8_t>(pad.chord().root() - 1);
    // Counted before the notes go out, and before the GUI can hear of it.
    notice.counted = !ends && _counter != nullptr && _counter->countHit(pad, event, playMode);
    notice.time = _clock.now();
    if (note) {
        // Whoever released the pad, the input holds it no longer.
        if (release)
            _inputHeld[id] = false;
        else
            notice.hit = ++_hits;
        const std::uint32_t bit = 1u << id;
        const std::uint32_t held = _heldPads.load(std::memory_order_relaxed);
        _heldPads.store(release ? held & ~bit : held | bit, std::memory_order_release);
    }
    _events.push(notice);

    // The message's own form, on the output channel.
    MidiEvent& form = _formEvent;
    form.message().assign(bytes.begin(), bytes.end());
    if (!form.message().empty())
        form.message()[0] = static_cast<unsigned char>((bytes[0] & 0xF0) | _channel);
    if (note) {
        // A release turns off what its hit sounded; with no hit before it, nothing: it would cut
        // notes the program never sounded, which another sender may hold. With the pedal down it
        // waits for the pedal, and a new hit of the pad sounds it first.
        if (release) {
            if (_pedal)
                _heldBack[id] = true;
            else
                _chords.release(id, form);
            return;
        }
        if (_heldBack[id]) {
            _heldBack[id] = false;
            _chords.release(id);
        }
        if (ends)
            _chords.sound(id, form, notes.data(), 0);
        else
            soundPad(id, form, notes);
        return;
    }
    // Not a note: each chord note in that form, nothing to remember.
    MidiEvent& copy = _copyEvent;
    for (int n : notes) {
        copy.message().assign(form.message().begin(), form.message().end());
        if (copy.message().size() >= 2)
            copy.message()[1] = NoteTracker::foldNote(n);
        _output.send(copy);
    }
}

void PadStage::soundPad(unsigned int id, const MidiEvent& event, const std::vector<int>& notes)
{
    // An empty pad sounds nothing, and the chord before stays what it was.
    if (notes.empty()) {
        _chords.sound(id, event, notes.data(), 0);
        return;
    }
    if (_leading && _previous.size > 0 && notes.size() <= VoiceLeader::MAX_LED) {
        // In a fixed array: leading allocates nothing.
        const VoiceLeader::Notes led = VoiceLeader::lead(_previous.span(), notes);
        _chords.sound(id, event, led.values.data(), led.size);
        rememberSounded(led.values.data(), led.size);
        return;
    }
    _chords.sound(id, event, notes.data(), notes.size());
    rememberSounded(notes.data(), notes.size());
}

void PadStage::rememberSounded(const int* notes, std::size_t count)
{
    // A chord of a pad set file may hold more notes than a lead can look at: then nothing leads
    // the next chord, which sounds as voiced.
    if (count > VoiceLeader::MAX_NOTES) {
        _previous.size = 0;
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        _previous.values[i] = NoteTracker::foldNote(notes[i]);
    _previous.size = static_cast<unsigned int>(count);
}

void PadStage::retuneHeld()
{
    std::uint32_t held = _heldPads.load(std::memory_order_relaxed);
    while (held != 0) {
        const unsigned int id = static_cast<unsigned int>(__builtin_ctz(held));
        held &= held - 1;
        const std::vector<int>& notes = _tables.current()->pads[id].outputNotes();
        if (_leading && _previous.size > 0 && !notes.empty()
            && notes.size() <= VoiceLeader::MAX_LED) {
            const VoiceLeader::Notes led = VoiceLeader::lead(_previous.span(), notes);
            _chords.retune(id, led.values.data(), led.size);
        } else {
            _chords.retune(id, notes.data(), notes.size());
        }
    }
}

void PadStage::releaseFrom(unsigned int id, int note)
{
    const unsigned char bytes[3] = { NOTE_OFF, static_cast<unsigned char>(note < 0 ? 0 : note),
        static_cast<unsigned char>(note < 0 ? 100 : 0) };
    _keyEvent.message().assign(bytes, bytes + 3);
    play(id, _keyEvent, false);
}

void PadStage::keyPressed(const MidiCommand& command)
{
    const unsigned char bytes[3] = { NOTE_ON, 0, command.velocity };
    // The keyboard's event, refilled in place: nothing allocates.
    _keyEvent.message().assign(bytes, bytes + 3);
    _keyPlayed[command.id] = command.press;
    play(command.id, _keyEvent, command.playMode);
}

void PadStage::releaseKeys()
{
    // Read before the releases it covers: once they are all played, it is what is done.
    const std::uint64_t requests = _keyReleaseRequests.load(std::memory_order_acquire);
    std::uint32_t released = _anyKeyReleased.exchange(0, std::memory_order_acq_rel);
    std::uint32_t later = 0;
    while (released != 0) {
        const unsigned int id = static_cast<unsigned int>(__builtin_ctz(released));
        released &= released - 1;
        const std::uint32_t press = _keyReleased[id].load(std::memory_order_acquire);
        // Its hit is still on its way through the ring (this cycle saw the release first): it
        // waits for that hit. The release of an older hit than the one playing (the key went
        // down again since) is done with. One with no hit of the keyboard's still ends the pad.
        if (press > _keyPlayed[id]) {
            later |= 1u << id;
            continue;
        }
        if (press < _keyPlayed[id])
            continue;
        releaseFrom(id, -1);
    }
    if (later != 0)
        _anyKeyReleased.fetch_or(later, std::memory_order_acq_rel);
    else
        _keyReleasesDone.store(requests, std::memory_order_release);
}

void PadStage::releaseInputPads()
{
    // The pedal's own release may have been lost too.
    pedal(false);
    releaseSuggested();
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        if (!_inputHeld[id])
            continue;
        _inputHeld[id] = false;
        _inputReleased[id] = true;
        _padOfHeldNote[_noteOfPad[id]] = -1;
        releaseFrom(id, _noteOfPad[id]);
    }
}

void PadStage::sustain(bool on)
{
    if (!on)
        pedal(false);
    _sustain = on;
}

void PadStage::pedal(bool down)
{
    _pedal = down;
    if (down)
        return;
    for (unsigned int id = 0; id < PAD_COUNT; ++id)
        if (_heldBack[id]) {
            _heldBack[id] = false;
            _chords.release(id);
        }
}

void PadStage::pressSuggested(unsigned int id, unsigned int velocity, bool playMode)
{
    assert(id < PAD_COUNT && velocity < 128);
    releaseSuggested();
    const int note = _tables.current()->pads[id].inputNote();
    const unsigned char bytes[3] = { NOTE_ON, static_cast<unsigned char>(note & 0x7F),
        static_cast<unsigned char>(velocity) };
    _keyEvent.message().assign(bytes, bytes + 3);
    _suggested = static_cast<int>(id);
    play(id, _keyEvent, playMode);
}

void PadStage::releaseSuggested()
{
    if (_suggested < 0)
        return;
    const unsigned int id = static_cast<unsigned int>(_suggested);
    _suggested = -1;
    releaseFrom(id, _tables.current()->pads[id].inputNote() & 0x7F);
}

void PadStage::resetCounts()
{
    if (_counter == nullptr)
        return;
    _counter->clearCounts();
    PadNotice notice;
    notice.kind = PadNotice::COUNTS;
    _events.push(notice);
}

// ---- GUI ----

void PadStage::publish(PadTable* table)
{
    _tables.publish(table);
}

void PadStage::freeRetired()
{
    _tables.freeRetired();
}

void PadStage::releaseKey(unsigned int id, std::uint32_t press)
{
    assert(id < PAD_COUNT);
    _keyReleased[id].store(press, std::memory_order_release);
    _anyKeyReleased.fetch_or(1u << id, std::memory_order_acq_rel);
    _keyReleaseRequests.fetch_add(1, std::memory_order_acq_rel);
}

bool PadStage::keyReleasesDone() const
{
    return _keyReleasesDone.load(std::memory_order_acquire)
        >= _keyReleaseRequests.load(std::memory_order_acquire);
}
