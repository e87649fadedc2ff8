#include "pad/midi/MidiRemapper.h"

#include "key/KeyState.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <iostream>
#include <thread>
#include <utility>

namespace {

bool isNoteMessage(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 2 && ((bytes[0] & 0xF0) == 0x90 || (bytes[0] & 0xF0) == 0x80);
}

bool isRelease(const std::vector<unsigned char>& bytes)
{
    return (bytes[0] & 0xF0) == 0x80 || (bytes.size() >= 3 && bytes[2] == 0);
}

// Past this many waiting pad events the MIDI side wakes the GUI instead of waiting for a frame.
constexpr std::size_t HURRY_EVENTS = 1024;

} // namespace

MidiRemapper::MidiRemapper(MidiEngine& engine)
    : _midiEngine(engine)
    , _padOfNote {}
    , _guiCounter(nullptr)
    , _guiLeading(false)
    , _table(nullptr)
    , _counter(nullptr)
    , _noteTracker(engine)
    , _keyEvent(0x90, 0, 0, 0)
    , _copyEvent(0x90, 0, 0, 0)
    , _leading(false)
    , _outputChannel(0)
    , _nextTable(nullptr)
    , _pushed(0)
    , _handled(0)
    , _droppedEvents(0)
    , _heldPads(0)
    , _eventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , _shownEvent(0x90, 0, 0, 0)
    , _reconciledDrops(0)
    , _dropsReported(false)
    , _countsChanged(false)
    , _quiet(false)
{
    _padOfNote.fill(-1);
    // A message of the keyboard's or a copy per chord note never outgrows this.
    _keyEvent.message().reserve(16);
    _copyEvent.message().reserve(MidiEngine::INPUT_BYTES);
}

MidiRemapper::~MidiRemapper()
{
    // The listeners may be gone already: nothing is drained to them any more.
    _quiet = true;
    releaseAll();
    // No cycle reaches the remapper from here on: this thread has its MIDI side, and takes what
    // the MIDI thread left of it.
    _midiEngine.removeListener(this);
    beginCycle();
    _noteTracker.releaseAll();
    delete _table;
    delete _nextTable.exchange(nullptr);
    freeRetired();
    if (_eventFd >= 0)
        ::close(_eventFd);
}

void MidiRemapper::initialize()
{
    initPadData();
}

void MidiRemapper::initPadData()
{
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        const int note = static_cast<int>(FIRST_PAD_NOTE + id);
        _pads.emplace_back(id);
        _pads.back().inputNote(note);
        _padIdList.push_back(note);
        _padOfNote[static_cast<std::size_t>(note)] = static_cast<std::int8_t>(id);
        _noteTracker.addSource();
    }
    // Before the engine knows the remapper: the MIDI side starts with its own table.
    _table = new PadTable { _pads };
}

const PadData& MidiRemapper::padData(unsigned int id) const
{
    assert(id < _padIdList.size());
    return _pads[id];
}

unsigned int MidiRemapper::padCount() const
{
    return static_cast<unsigned int>(_padIdList.size());
}

// ---- MIDI side ----

void MidiRemapper::beginCycle()
{
    takeTable();
    Command command;
    while (_commands.pop(command)) {
        run(command);
        _handled.fetch_add(1, std::memory_order_release);
    }
}

void MidiRemapper::takeTable()
{
    // Most cycles find none: a plain load is cheaper than the exchange.
    if (_nextTable.load(std::memory_order_relaxed) == nullptr)
        return;
    PadTable* next = _nextTable.exchange(nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    PadTable* old = _table;
    _table = next;
    // The GUI frees it; its ring has room for many more tables than it publishes between two
    // drains, so this never fails in practice, and a table kept is only a leak.
    if (old != nullptr && !_retired.push(old))
        _droppedEvents.fetch_add(1, std::memory_order_relaxed);
}

void MidiRemapper::run(const Command& command)
{
    switch (command.kind) {
    case Command::PAD: {
        unsigned char bytes[3]
            = { static_cast<unsigned char>(command.on ? 0x90 : 0x80), 0, command.velocity };
        // The keyboard's event, refilled in place: nothing allocates.
        _keyEvent.message().assign(bytes, bytes + 3);
        playPad(command.id, _keyEvent, command.playMode);
        break;
    }
    case Command::SOUND: {
        int notes[COMMAND_NOTES];
        for (unsigned int i = 0; i < command.count; ++i)
            notes[i] = command.notes[i];
        _noteTracker.sound(command.id, command.channel, command.velocity, notes, command.count);
        break;
    }
    case Command::RELEASE:
        _noteTracker.release(command.id);
        break;
    case Command::RELEASE_ALL:
        _noteTracker.releaseAll();
        break;
    case Command::PANIC: {
        _noteTracker.silence(true);
        // Sustain off, all notes off, all sound off: what others hold on the synthesiser too.
        for (unsigned char channel = 0; channel < 16; ++channel)
            for (unsigned char controller : { 0x40, 0x7B, 0x78 }) {
                const unsigned char bytes[3]
                    = { static_cast<unsigned char>(0xB0 | channel), controller, 0 };
                _keyEvent.message().assign(bytes, bytes + 3);
                _midiEngine.sendMidiMessage(_keyEvent);
            }
        break;
    }
    case Command::PORT:
        switch (command.change) {
        case MidiPortChange::INPUT_CHANGED:
            releaseInputPads();
            break;
        case MidiPortChange::OUTPUT_LEAVING:
        case MidiPortChange::OUTPUT_GONE:
            _noteTracker.silence(command.change == MidiPortChange::OUTPUT_LEAVING);
            _midiEngine.muteOutput(true);
            break;
        case MidiPortChange::OUTPUT_CHANGED:
            _midiEngine.muteOutput(false);
            // What sources held while muted never reached the new port.
            _noteTracker.silence(false);
            break;
        }
        break;
    case Command::COUNTER:
        _counter = command.counter;
        break;
    case Command::RESET_COUNTS:
        if (_counter != nullptr) {
            _counter->clearCounts();
            Notice notice;
            notice.kind = Notice::COUNTS;
            notify(notice);
        }
        break;
    case Command::VOICE_LEADING:
        _leading = command.on;
        break;
    case Command::PROGRAM: {
        const unsigned char bytes[2]
            = { static_cast<unsigned char>(0xC0 | _outputChannel), command.velocity };
        _keyEvent.message().assign(bytes, bytes + 2);
        _midiEngine.sendMidiMessage(_keyEvent);
        break;
    }
    case Command::OUTPUT_CHANNEL:
        _outputChannel = command.channel;
        break;
    }
}

void MidiRemapper::handleMidiMessage(MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    if (bytes.empty())
        return;
    if (bytes[0] == 0x90 || bytes[0] == 0x80) {
        if (bytes.size() < 2 || bytes[1] >= 128 || _padOfNote[bytes[1]] < 0)
            return;
        const unsigned int id = static_cast<unsigned int>(_padOfNote[bytes[1]]);
        const bool release = isRelease(bytes);
        if (release && _inputReleased[id]) {
            _inputReleased[id] = false;
            return;
        }
        _inputReleased[id] = false;
        _inputHeld[id] = !release;
        sendPadMidi(id, event);
    } else if (bytes[0] != 0xD0) {
        _midiEngine.sendMidiMessage(event);
    }
}

void MidiRemapper::sendPadMidi(unsigned int id, MidiEvent& event)
{
    playPad(id, event, KeyState::INSTANCE()->playMode());
}

void MidiRemapper::playPad(unsigned int id, MidiEvent& event, bool playMode)
{
    assert(id < PAD_COUNT && _table != nullptr);
    const PadData& pad = _table->pads[id];
    const std::vector<int>& notes = pad.outputNotes();
    const std::vector<unsigned char>& bytes = event.message();
    const bool note = isNoteMessage(bytes);
    const bool release = note && isRelease(bytes);

    Notice notice;
    notice.pad = static_cast<std::uint8_t>(id);
    notice.status = bytes.empty() ? 0 : bytes[0];
    notice.data1 = bytes.size() > 1 ? bytes[1] : -1;
    notice.data2 = bytes.size() > 2 ? bytes[2] : -1;
    notice.root = pad.chord().empty() ? PadEvent::NO_ROOT
                                      : static_cast<std::uint8_t>(pad.chord().root() - 1);
    // Counted before the notes go out, and before the GUI can hear of it.
    notice.counted = _counter != nullptr && _counter->countHit(pad, event, playMode);
    if (note) {
        const std::uint32_t bit = 1u << id;
        const std::uint32_t held = _heldPads.load(std::memory_order_relaxed);
        _heldPads.store(release ? held & ~bit : held | bit, std::memory_order_release);
    }
    notify(notice);

    if (note) {
        // A release with no hit to undo: the pad's present notes, but none another source sounds.
        if (!release)
            soundPad(id, event, notes);
        else if (!_noteTracker.release(id, event))
            _noteTracker.releaseUnheld(event, notes);
        return;
    }
    // Not a note: each chord note in the message's own form, nothing to remember.
    MidiEvent& copy = _copyEvent;
    for (int n : notes) {
        copy.message().assign(bytes.begin(), bytes.end());
        if (copy.message().size() >= 2)
            copy.message()[1] = NoteTracker::foldNote(n);
        _midiEngine.sendMidiMessage(copy);
    }
}

void MidiRemapper::soundPad(unsigned int id, const MidiEvent& event, const std::vector<int>& notes)
{
    // An empty pad sounds nothing, and the chord before stays what it was.
    if (notes.empty()) {
        _noteTracker.sound(id, event, notes);
        return;
    }
    if (_leading && _previous.size > 0 && notes.size() <= VoiceLeader::MAX_LED) {
        // In a fixed array: leading allocates nothing.
        const VoiceLeader::Notes led = VoiceLeader::lead(_previous.span(), notes);
        _noteTracker.sound(id, event, led.values.data(), led.size);
        rememberSounded(led.values.data(), led.size);
        return;
    }
    _noteTracker.sound(id, event, notes);
    rememberSounded(notes.data(), notes.size());
}

void MidiRemapper::rememberSounded(const int* notes, std::size_t count)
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

void MidiRemapper::notify(const Notice& notice)
{
    std::size_t waiting = 0;
    if (!_notices.push(notice, waiting)) {
        _droppedEvents.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Only when the ring fills up: a frame drains it otherwise.
    if (waiting == HURRY_EVENTS && _eventFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_eventFd, &one, sizeof one);
    }
}

void MidiRemapper::releaseInputPads()
{
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        // A pad the keyboard released meanwhile has nothing left to release.
        if (!_inputHeld[id] || !_noteTracker.sounding(id)) {
            _inputHeld[id] = false;
            continue;
        }
        _inputHeld[id] = false;
        _inputReleased[id] = true;
        const unsigned char bytes[3] = { 0x80, static_cast<unsigned char>(_padIdList[id]), 0 };
        _keyEvent.message().assign(bytes, bytes + 3);
        sendPadMidi(id, _keyEvent);
    }
}

// ---- GUI side ----

bool MidiRemapper::push(const Command& command)
{
    // A ring full of commands means the MIDI side is held up: give it a moment, then let go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!_commands.push(command)) {
        if (!_midiEngine.threaded()) {
            beginCycle();
            continue;
        }
        _midiEngine.wake();
        if (std::chrono::steady_clock::now() >= deadline) {
            std::cerr << "MidiRemapper: the MIDI side takes no commands; one was dropped."
                      << std::endl;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ++_pushed;
    handOver();
    return true;
}

void MidiRemapper::handOver()
{
    if (_midiEngine.threaded()) {
        _midiEngine.wake();
        return;
    }
    // No MIDI thread: this thread is the MIDI side, and shows what it played at once.
    beginCycle();
    if (!_quiet)
        drainEvents();
}

bool MidiRemapper::sync(int milliseconds)
{
    const std::uint64_t target = _pushed;
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (_handled.load(std::memory_order_acquire) < target) {
        // The MIDI thread may have stopped meanwhile: then this thread runs the MIDI side.
        if (!_midiEngine.threaded())
            beginCycle();
        else
            _midiEngine.wake();
        if (_handled.load(std::memory_order_acquire) >= target)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool MidiRemapper::pushPad(unsigned int id, bool on, unsigned int velocity)
{
    assert(id < PAD_COUNT && velocity < 128);
    Command command;
    command.kind = Command::PAD;
    command.id = static_cast<std::uint8_t>(id);
    command.on = on;
    command.velocity = static_cast<std::uint8_t>(velocity);
    command.playMode = KeyState::INSTANCE()->playMode();
    return push(command);
}

void MidiRemapper::countInto(HitCounter* counter)
{
    _guiCounter = counter;
    Command command;
    command.kind = Command::COUNTER;
    command.counter = counter;
    push(command);
}

void MidiRemapper::resetCounts()
{
    Command command;
    command.kind = Command::RESET_COUNTS;
    push(command);
}

unsigned int MidiRemapper::addSource()
{
    return _noteTracker.addSource();
}

void MidiRemapper::soundSource(
    unsigned int source, unsigned int channel, unsigned int velocity, const std::vector<int>& notes)
{
    assert(channel < 16 && velocity < 128);
    Command command;
    command.kind = Command::SOUND;
    command.id = static_cast<std::uint8_t>(source);
    command.channel = static_cast<std::uint8_t>(channel);
    command.velocity = static_cast<std::uint8_t>(velocity);
    command.count = static_cast<std::uint8_t>(std::min<std::size_t>(notes.size(), COMMAND_NOTES));
    for (unsigned int i = 0; i < command.count; ++i)
        command.notes[i] = static_cast<std::int16_t>(std::clamp(notes[i], -32768, 32767));
    push(command);
}

void MidiRemapper::releaseSource(unsigned int source)
{
    Command command;
    command.kind = Command::RELEASE;
    command.id = static_cast<std::uint8_t>(source);
    push(command);
}

void MidiRemapper::voiceLeading(bool on)
{
    _guiLeading = on;
    Command command;
    command.kind = Command::VOICE_LEADING;
    command.on = on;
    push(command);
}

void MidiRemapper::program(int program)
{
    assert(program >= 0 && program < 128);
    Command command;
    command.kind = Command::PROGRAM;
    command.velocity = static_cast<std::uint8_t>(program);
    push(command);
}

void MidiRemapper::outputChannel(unsigned int channel)
{
    assert(channel < 16);
    Command command;
    command.kind = Command::OUTPUT_CHANNEL;
    command.channel = static_cast<std::uint8_t>(channel);
    push(command);
}

void MidiRemapper::releaseAll()
{
    Command command;
    command.kind = Command::RELEASE_ALL;
    push(command);
    sync();
}

void MidiRemapper::panic()
{
    Command command;
    command.kind = Command::PANIC;
    push(command);
}

void MidiRemapper::handlePortChange(MidiPortChange change)
{
    Command command;
    command.kind = Command::PORT;
    command.change = change;
    push(command);
    // The watcher switches only once the MIDI side has turned off what sounded and muted; the
    // pads it released show so at once.
    sync();
    if (!_quiet)
        drainEvents();
}

void MidiRemapper::addPadEventListener(PadEventListener* listener)
{
    _listeners.push_back(listener);
}

void MidiRemapper::drainEvents()
{
    if (_eventFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(_eventFd, &count, sizeof count);
    }
    freeRetired();
    Notice notice;
    _countsChanged = false;
    while (_notices.pop(notice))
        deliver(notice);
    // Once for all the hits counted since the last drain: whoever shows the counts reads them
    // whole.
    if (_countsChanged && _guiCounter != nullptr)
        _guiCounter->countsChanged();
    const std::size_t dropped = _droppedEvents.load(std::memory_order_relaxed);
    if (dropped != _reconciledDrops) {
        _reconciledDrops = dropped;
        reconcile();
        if (!_dropsReported) {
            _dropsReported = true;
            std::cout << "The display fell behind the pads: " << dropped
                      << " pad events were not shown. No note was lost." << std::endl;
        }
    }
}

void MidiRemapper::deliver(const Notice& notice)
{
    if (notice.kind == Notice::COUNTS) {
        _countsChanged = true;
        return;
    }
    // Refilled in place: draining allocates nothing either.
    MidiEvent& event = _shownEvent;
    event.message().clear();
    for (int byte : { static_cast<int>(notice.status), static_cast<int>(notice.data1),
             static_cast<int>(notice.data2) })
        if (byte >= 0)
            event.message().push_back(static_cast<unsigned char>(byte));
    if (event.isNoteOn())
        _shownHeld.set(notice.pad);
    else if (event.isNoteOff())
        _shownHeld.reset(notice.pad);
    PadEvent padEvent(_pads[notice.pad], event, notice.root);
    // By index: a listener may register another one while the loop runs.
    for (std::size_t i = 0; i < _listeners.size(); ++i)
        _listeners[i]->handlePadEvent(padEvent);
    _countsChanged = _countsChanged || notice.counted;
}

void MidiRemapper::reconcile()
{
    const std::uint32_t held = heldPads();
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        const bool isHeld = (held >> id) & 1u;
        if (isHeld == _shownHeld.test(id))
            continue;
        Notice notice;
        notice.pad = static_cast<std::uint8_t>(id);
        notice.status = isHeld ? 0x90 : 0x80;
        notice.data1 = _padIdList[id];
        notice.data2 = isHeld ? 100 : 0;
        const Chord& chord = _pads[id].chord();
        notice.root
            = chord.empty() ? PadEvent::NO_ROOT : static_cast<std::uint8_t>(chord.root() - 1);
        deliver(notice);
    }
}

void MidiRemapper::freeRetired()
{
    PadTable* table = nullptr;
    while (_retired.pop(table))
        delete table;
}

void MidiRemapper::publish(PadTable* table)
{
    freeRetired();
    // A table the MIDI side never took is the GUI's still: it goes here.
    delete _nextTable.exchange(table, std::memory_order_acq_rel);
    handOver();
}

bool MidiRemapper::addChord(Chord& chord, unsigned int* id)
{
    for (unsigned int i = 0; i < padCount(); ++i) {
        if (padData(i).chord().empty()) {
            setPadChord(i, chord);
            *id = i;
            return true;
        }
    }
    return false;
}

void MidiRemapper::setPadChord(unsigned int id, Chord& chord)
{
    std::vector<PadData> next { padData(id) };
    next.front().setChord(chord);
    publishPads(next);
}

void MidiRemapper::updatePadChords()
{
    std::vector<PadData> next = copyPads();
    for (PadData& pad : next)
        pad.update();
    publishPads(next);
}

void MidiRemapper::clearAllData()
{
    std::vector<PadData> next = copyPads();
    for (PadData& pad : next)
        pad.clear();
    publishPads(next);
}

void MidiRemapper::clearPad(unsigned int id)
{
    std::vector<PadData> next { padData(id) };
    next.front().clear();
    publishPads(next);
}

void MidiRemapper::publishPads(std::vector<PadData>& pads)
{
    for (PadData& pad : pads) {
        assert(pad.id() < _pads.size());
        std::swap(_pads[pad.id()], pad);
    }
    publish(new PadTable { _pads });
}

std::vector<PadData> MidiRemapper::copyPads() const
{
    return _pads;
}
