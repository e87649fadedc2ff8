/*
 * Gives the GUI thread its handle on the MIDI chain: edits to the pads are published as whole
 * tables, other work goes as commands through a ring, and handOver() then wakes the MIDI thread or
 * runs a cycle itself. Keyboard releases bypass the ring. Pad events come back through
 * drainEvents(), which passes them to the listeners and, when some were dropped, brings the
 * display back in line with the pads really held. Callers that need the work finished wait in
 * sync(). The GUI keeps its own copy of the pads and never reads the table the MIDI side plays
 * from.
 */
#include "pad/midi/MidiRemapper.h"

#include "key/KeyState.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <iostream>
#include <thread>
#include <utility>

namespace {

// Chains a cycle did not let go of: kept for the life of the process, never freed.
std::vector<MidiChain*>& keptChains()
{
    // The vector is on the heap and never deleted, so no destructor touches it at exit while a
    // MIDI thread may still be in one of its chains.
    static auto* kept = new std::vector<MidiChain*>();
    return *kept;
}

} // namespace

MidiRemapper::MidiRemapper(MidiEngine& engine)
    : _midiEngine(engine)
    , _chain(std::make_unique<MidiChain>(
          engine.inputDrops(), engine.output(), engine, PadTable::of({})))
    , _guiCounter(nullptr)
    , _guiLeading(false)
    , _play(*_chain, [this](const MidiCommand& command) { return push(command); })
    , _keyPresses {}
    , _shownEvent(0x90, 0, 0, 0)
    , _reconciledDrops(0)
    , _dropsReported(false)
    , _leaksReported(0)
    , _countsChanged(false)
    , _quiet(false)
    , _padsVersion(0)
{
}

MidiRemapper::~MidiRemapper()
{
    // The listeners may be gone already: nothing is drained to them any more.
    _quiet = true;
    // Done while the chain is still attached to the engine, so that the MIDI thread can still send
    // the note-offs.
    releaseAll();
    reportLosses();
    const Losses lost = losses();
    if (lost.notes() > 0)
        std::cout << "MIDI messages lost this run: " << lost.input << " from the input, "
                  << lost.output << " to the output, " << lost.commands
                  << " commands from the keyboard." << std::endl;
    if (!_midiEngine.removeListener(_chain.get())) {
        // A cycle may still be in the chain: it stays, and so does all it uses.
        std::cout << "The MIDI side did not let go of the pads within a second; they are kept, "
                     "not freed."
                  << std::endl;
        // release() takes the chain from the unique_ptr, which would otherwise delete it at the
        // end of this destructor.
        keptChains().push_back(_chain.release());
        return;
    }
    // No cycle reaches the chain from here on: this thread has it, and takes what the MIDI
    // thread left of it.
    _chain->beginCycle();
    _chain->endCycle();
    // Called straight on the stage, since no other thread is in the chain now. It comes after the
    // cycle because the commands left in the ring may just have started notes.
    _chain->shaper().releaseAll();
}

void MidiRemapper::initialize()
{
    initPadData();
}

void MidiRemapper::initPadData()
{
    // Pad 5 listens to FIRST_PAD_NOTE + 5. The position in _pads equals the pad's id, which
    // publishPads() relies on. The loop appends, so this may run only once.
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        const int note = static_cast<int>(FIRST_PAD_NOTE + id);
        _pads.emplace_back(id);
        _pads.back().inputNote(note);
        _padIdList.push_back(note);
    }
    // The chain takes them at the start of its next cycle, before any message.
    _chain->pads().publish(PadTable::of(_pads));
    handOver();
}

// The reference points into _pads, so a later publishPads() changes what it shows. The editing
// methods copy the pad first.
const PadData& MidiRemapper::padData(unsigned int id) const
{
    assert(id < _padIdList.size());
    return _pads[id];
}

unsigned int MidiRemapper::padCount() const
{
    return static_cast<unsigned int>(_padIdList.size());
}

void MidiRemapper::sendPadMidi(unsigned int id, MidiEvent& event)
{
    // Goes past the ring, straight into the stages: the calling thread has to be the one that runs
    // the MIDI side.
    _chain->playPad(id, event, KeyState::INSTANCE()->playMode());
}

// ---- commands ----

bool MidiRemapper::push(const MidiCommand& command)
{
    // Never waits: a full ring means the MIDI side is held up, and the command is lost (counted,
    // and said at the next drain).
    const bool queued = _chain->commands().push(command);
    // Also after a failed push: a full ring empties only when a cycle runs.
    handOver();
    return queued;
}

// With a MIDI thread it only wakes it. Without one, this thread runs an empty cycle, whose start
// takes the tables, commands and releases waiting. If this thread may not run cycles either, the
// work stays where it is until someone does.
void MidiRemapper::handOver()
{
    if (_midiEngine.threaded()) {
        _midiEngine.wake();
        return;
    }
    // No MIDI thread: this thread is the MIDI side, and shows what it played at once.
    if (!_midiEngine.guiRunsCycles())
        return;
    _chain->beginCycle();
    _chain->endCycle();
    if (!_quiet)
        drainEvents();
}

bool MidiRemapper::sync(int milliseconds)
{
    // Fixed before waiting: with 7 commands pushed and 5 handled, it waits for the count to reach
    // 7. Keyboard releases are asked for separately, as the ring does not count them.
    const std::uint64_t target = _chain->commands().pushed();
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const auto done = [&] {
        return _chain->commands().handled() >= target && _chain->pads().keyReleasesDone();
    };
    while (!done()) {
        // The MIDI thread may have stopped meanwhile: then this thread runs the MIDI side.
        if (_midiEngine.guiRunsCycles()) {
            _chain->beginCycle();
            _chain->endCycle();
        } else
            _midiEngine.wake();
        // Looked at again before the deadline, so that work finished in this very round counts as
        // success even when time is up.
        if (done())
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
    if (!on) {
        // Not through the ring: a release must never be lost.
        _chain->pads().releaseKey(id, _keyPresses[id]);
        handOver();
        return true;
    }
    MidiCommand command;
    command.kind = MidiCommand::PAD;
    command.id = static_cast<std::uint8_t>(id);
    command.velocity = static_cast<std::uint8_t>(velocity);
    // Read at the key press, because the mode may have changed by the time a cycle runs the
    // command.
    command.playMode = KeyState::INSTANCE()->playMode();
    // Numbered only once queued: the release names the last hit the MIDI side will play.
    command.press = _keyPresses[id] + 1;
    // With the pad at hit 4, this one carries 5. If the ring is full the number stays 4, so the
    // release that follows names a hit the MIDI side did get, not one it never saw.
    if (!push(command))
        return false;
    _keyPresses[id] = command.press;
    return true;
}

void MidiRemapper::countInto(HitCounter* counter)
{
    // Both sides use the counter: the pads stage counts into it, this thread calls its
    // countsChanged(). It has to outlive the command and its use on the MIDI side. Null ends the
    // calls from here.
    _guiCounter = counter;
    MidiCommand command;
    command.kind = MidiCommand::COUNTER;
    command.counter = counter;
    push(command);
}

void MidiRemapper::resetCounts()
{
    push(MidiCommand::of(MidiCommand::RESET_COUNTS));
}

unsigned int MidiRemapper::addSource()
{
    return _chain->noteTracker().addSource();
}

void MidiRemapper::soundSource(
    unsigned int source, unsigned int channel, unsigned int velocity, const std::vector<int>& notes)
{
    assert(channel < 16 && velocity < 128);
    MidiCommand command;
    command.kind = MidiCommand::SOUND;
    command.id = static_cast<std::uint8_t>(source);
    command.channel = static_cast<std::uint8_t>(channel);
    command.velocity = static_cast<std::uint8_t>(velocity);
    command.count = static_cast<std::uint8_t>(std::min<std::size_t>(notes.size(), COMMAND_NOTES));
    // Held to the range of the 16-bit field: 40000 goes as 32767 instead of wrapping round to
    // -25536. Notes beyond COMMAND_NOTES were already cut off by the count above.
    for (unsigned int i = 0; i < command.count; ++i)
        command.notes[i] = static_cast<std::int16_t>(std::clamp(notes[i], -32768, 32767));
    push(command);
}

void MidiRemapper::releaseSource(unsigned int source)
{
    MidiCommand command;
    command.kind = MidiCommand::RELEASE;
    command.id = static_cast<std::uint8_t>(source);
    push(command);
}

void MidiRemapper::capture(bool on)
{
    MidiCommand command;
    command.kind = MidiCommand::CAPTURE;
    command.on = on;
    // Takes its turn among the commands: what earlier ones send goes out before the tap changes.
    push(command);
}

void MidiRemapper::voiceLeading(bool on)
{
    _guiLeading = on;
    push(MidiCommand::of(MidiCommand::VOICE_LEADING, on));
}

void MidiRemapper::sustain(bool on)
{
    push(MidiCommand::of(MidiCommand::SUSTAIN, on));
}

std::bitset<128> MidiRemapper::padNotes() const
{
    return PadTable::notesOf(_pads);
}

void MidiRemapper::keyChanged()
{
    // The retuned chords are published before the command is pushed, so that they are there when
    // KEY retunes what is held.
    updatePadChords();
    MidiCommand command;
    command.kind = MidiCommand::KEY;
    push(command);
}

void MidiRemapper::program(int program)
{
    assert(program >= 0 && program < 128);
    MidiCommand command;
    command.kind = MidiCommand::PROGRAM;
    command.velocity = static_cast<std::uint8_t>(program);
    push(command);
}

void MidiRemapper::outputChannel(unsigned int channel)
{
    assert(channel < 16);
    MidiCommand command;
    command.kind = MidiCommand::OUTPUT_CHANNEL;
    command.channel = static_cast<std::uint8_t>(channel);
    push(command);
}

void MidiRemapper::releaseAll()
{
    // Waits for the answer, so that on a normal return the release has been run. A command that
    // found the ring full is not waited for.
    if (push(MidiCommand::of(MidiCommand::RELEASE_ALL)) && sync())
        return;
    std::cout << "The MIDI side did not answer: notes may still sound." << std::endl;
}

void MidiRemapper::panic()
{
    push(MidiCommand::of(MidiCommand::PANIC));
}

bool MidiRemapper::handlePortChange(MidiPortChange change)
{
    MidiCommand command;
    command.kind = MidiCommand::PORT;
    command.change = change;
    // The watcher switches only once the MIDI side has turned off what sounded and muted; the
    // pads it released show so at once.
    const bool taken = push(command) && sync();
    if (!_quiet)
        drainEvents();
    if (!taken)
        std::cout << "The MIDI side did not answer within a second: the port switch is stopped."
                  << std::endl;
    return taken;
}

// ---- pad events ----

void MidiRemapper::addPadEventListener(PadEventListener* listener)
{
    _listeners.push_back(listener);
}

void MidiRemapper::removePadEventListener(PadEventListener* listener)
{
    // Takes out every entry of the listener, so one added twice is gone altogether; one that is
    // not in the list changes nothing.
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void MidiRemapper::drainEvents()
{
    PadEventQueue& events = _chain->events();
    events.draining();
    // Tables the MIDI side has finished with are freed here, on the GUI's time and not within a
    // cycle.
    _chain->pads().freeRetired();
    _chain->controls().freeRetired();
    PadNotice notice;
    // Cleared before the loop, since deliver() sets it for any notice that changed the counts.
    _countsChanged = false;
    while (events.pop(notice))
        deliver(notice);
    // Once for all the hits counted since the last drain: whoever shows the counts reads them
    // whole.
    if (_countsChanged && _guiCounter != nullptr)
        _guiCounter->countsChanged();
    const std::size_t dropped = events.dropped();
    // Compared with the count last dealt with: a rise from 0 to 3 brings one reconcile(), and the
    // next drain, still at 3, brings none. It comes after the loop because the events still in the
    // ring must be shown first; otherwise an old one could undo the correction.
    if (dropped != _reconciledDrops) {
        _reconciledDrops = dropped;
        reconcile();
        if (!_dropsReported) {
            _dropsReported = true;
            std::cout << "The display fell behind the pads: " << dropped
                      << " pad events were not shown. No note was lost." << std::endl;
        }
    }
    reportLosses();
}

void MidiRemapper::deliver(const PadNotice& notice)
{
    // Only says that the counts changed: there is no pad to show, so the listeners are not called.
    if (notice.kind == PadNotice::COUNTS) {
        _countsChanged = true;
        return;
    }
    // Refilled in place: draining allocates nothing either.
    MidiEvent& event = _shownEvent;
    event.message().clear();
    // A negative value stands for a byte the message does not have, so a shorter message gets only
    // its own bytes.
    for (int byte : { static_cast<int>(notice.status), static_cast<int>(notice.data1),
             static_cast<int>(notice.data2) })
        if (byte >= 0)
            event.message().push_back(static_cast<unsigned char>(byte));
    if (event.isNoteOn()) {
        // Tracks what the listeners have been told, not what sounds; reconcile() compares it with
        // the pads really held.
        _shownHeld.set(notice.pad);
        if (notice.hit != 0)
            _latestHit = { notice.hit, notice.pad, notice.root };
    }
    if (event.isNoteOff())
        _shownHeld.reset(notice.pad);
    // Lives for this call only, and the message it is made from is refilled by the next notice: a
    // listener has to copy what it wants to keep.
    PadEvent padEvent(_pads[notice.pad], event, notice.root, notice.time);
    // By index: a listener may register another one while the loop runs.
    for (std::size_t i = 0; i < _listeners.size(); ++i)
        _listeners[i]->handlePadEvent(padEvent);
    // Joined with the earlier value, so that an uncounted notice does not wipe out a counted one
    // before it.
    _countsChanged = _countsChanged || notice.counted;
}

void MidiRemapper::reconcile()
{
    // One bit for each pad. With 0b0101 held and pads 0 and 1 shown as held, pad 0 is passed over,
    // pad 1 gets a note-off and pad 2 a note-on.
    const std::uint32_t held = heldPads();
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        const bool isHeld = (held >> id) & 1u;
        if (isHeld == _shownHeld.test(id))
            continue;
        PadNotice notice;
        notice.pad = static_cast<std::uint8_t>(id);
        notice.status = isHeld ? 0x90 : 0x80;
        notice.data1 = _pads[id].inputNote() & 0x7F;
        // The velocity of the lost hit is not known here, so a fixed 100 lights the pad.
        notice.data2 = isHeld ? 100 : 0;
        const Chord& chord = _pads[id].chord();
        // Chord roots count from 1 and the notice's from 0: a root of 1 goes out as 0. An empty
        // chord has no root to show.
        notice.root
            = chord.empty() ? PadEvent::NO_ROOT : static_cast<std::uint8_t>(chord.root() - 1);
        // Goes the way of a real event, which also updates _shownHeld, so the next comparison
        // finds this pad in agreement.
        deliver(notice);
    }
}

MidiRemapper::Losses MidiRemapper::losses() const
{
    Losses lost;
    lost.input = _chain->input().lost();
    lost.output = _chain->output().lost();
    lost.commands = _chain->commands().dropped();
    lost.strum = _chain->shaper().droppedNotes();
    lost.controls = _chain->controls().notices().dropped();
    return lost;
}

void MidiRemapper::onLoss(std::function<void(const std::string& line)> listener)
{
    _lossListener = std::move(listener);
}

void MidiRemapper::reportLosses()
{
    const Losses lost = losses();
    // Speaks only when a count first leaves zero: for 0, 3, 5 the line comes at 3 and not again at
    // 5. said refers to a field of _reported, so this holds from one drain to the next.
    const auto first = [this](std::size_t now, std::size_t& said, const char* line) {
        if (now == 0 || said != 0) {
            said = now;
            return;
        }
        said = now;
        std::cout << line << std::endl;
        // During destruction the line still goes to the console, but the listener is left alone
        // because it may be gone.
        if (_lossListener && !_quiet)
            _lossListener(line);
    };
    first(lost.input, _reported.input,
        "MIDI input fell behind: messages from the controller were lost; its pads were released.");
    first(lost.output, _reported.output,
        "MIDI output fell behind: messages to the synthesiser were lost; no note was left "
        "hanging.");
    first(lost.commands, _reported.commands,
        "The MIDI side fell behind: keyboard hits or auditions were lost.");
    first(lost.strum, _reported.strum,
        "Too many strummed notes were waiting: the latest strums lost some of their notes.");
    first(lost.controls, _reported.controls,
        "The display fell behind the controls: commands from the controller were lost.");
    // Both stages keep tables of their own; their leaks are added up and reported once, like the
    // losses above.
    const std::size_t leaked = _chain->pads().leakedTables() + _chain->controls().leakedTables();
    if (leaked != 0 && _leaksReported == 0)
        std::cout << "The MIDI side could not hand back pad tables: they are kept, not freed."
                  << std::endl;
    _leaksReported = leaked;
}

// ---- the pads ----

bool MidiRemapper::addChord(Chord& chord, unsigned int* id)
{
    // Takes the lowest free pad: with pads 0 and 1 filled, the chord lands on 2. When all are
    // filled it returns false and leaves id unwritten.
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
    // The edit is made on a copy of this one pad; nothing changes for either side until
    // publishPads() swaps it in.
    std::vector<PadData> next { padData(id) };
    next.front().setChord(chord);
    publishPads(next);
}

void MidiRemapper::updatePadChords()
{
    std::vector<PadData> next = copyPads();
    for (PadData& pad : next)
        pad.update();
    // All pads go out in one table, so the MIDI side changes from the old chords to the new in one
    // step and never plays from a mixture.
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
        // Placed by the pad's id and not by its position, so a vector holding just pad 7 changes
        // only _pads[7]. The old contents move into the caller's vector and go when it does.
        std::swap(_pads[pad.id()], pad);
    }
    // The table is built from the full set even when a single pad changed, since it replaces the
    // previous one as a whole.
    _chain->pads().publish(PadTable::of(_pads));
    ++_padsVersion;
    // Last, because it may run a cycle and call the listeners on the spot: by then _pads, the
    // table and the version have to agree.
    handOver();
}

std::vector<PadData> MidiRemapper::copyPads() const
{
    return _pads;
}
