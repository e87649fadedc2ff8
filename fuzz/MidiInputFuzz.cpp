// Feeds the MIDI input arbitrary messages (one to many bytes each) through the engine's input
// handling into the real remapper and the pad grid, with the keyboard pads, a chord audition and
// key, mode and chord changes in between. Aborts when a passed-through message arrives changed,
// when a pad message sends anything but its chord's notes, when a sounding note is sounded again,
// or when anything still sounds once every pad and the audition are released. What the output
// sent is captured into a record of each input's own and written as a Standard MIDI File, whose
// chunks must add up and end with End of Track.
#include "capture/CaptureRecord.h"
#include "capture/SmfWriter.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "midi/NoteTracker.h"
#include "music/Chord.h"
#include "music/scale/ModeFactory.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "MidiInputFuzz: %s\n", what);
        std::abort();
    }
}

// The input, read front to back; past its end every byte is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : _data(data)
        , _size(size)
    {
    }
    bool more() const { return _at < _size; }
    unsigned int next() { return _at < _size ? _data[_at++] : 0; }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

// Counts the pad events, drained right after the MIDI side played them, and checks that each
// names the root of the chord its pad held (nothing changes the pads in between).
class PadLog : public PadEventListener {
public:
    void handlePadEvent(PadEvent& event) override
    {
        const Chord& chord = event.padData().chord();
        check(event.played() == !chord.empty(), "a pad event told of a chord its pad lacks");
        check(chord.empty() || event.root() == static_cast<unsigned int>(chord.root() - 1),
            "a pad event named another root than its pad's chord");
        ++events;
    }
    unsigned int events = 0;
};

// What the synthesiser would sound from the pad path: one flag per channel and note.
class Synth {
public:
    void hear(const Bytes& m)
    {
        check(m.size() >= 2, "a note message without its note");
        const unsigned int kind = m[0] & 0xF0;
        check(kind == 0x80 || kind == 0x90, "the pad path sent something other than a note");
        check(m[1] < 128, "a note outside the MIDI range");
        bool& on = _on[(m[0] & 0x0F) * 128u + m[1]];
        if (kind == 0x90 && (m.size() < 3 || m[2] != 0)) {
            check(!on, "a sounding note was sounded again");
            on = true;
        } else {
            // A release turns off only what the program sounded: anything else could cut a
            // note another sender holds.
            check(on, "a note-off for a note that was not sounding");
            on = false;
        }
    }
    bool silent() const
    {
        for (bool on : _on)
            if (on)
                return false;
        return true;
    }
    void reset() { _on.fill(false); }

private:
    std::array<bool, 16 * 128> _on {};
};

struct World {
    MidiEngine engine;
    std::vector<Bytes> sent;
    PadController controller { engine };
    PadLog log;
    Synth synth;
    unsigned int audition = 0;
    std::unique_ptr<CaptureRecord> record;

    World()
    {
        engine.sendHook([this](const MidiEvent& event) { sent.push_back(event.message()); });
        controller.remapper().addPadEventListener(&log);
        KeyState::INSTANCE()->addListener(&controller);
        audition = controller.remapper().addSource();
        controller.remapper().capture(true);
    }

    // A record of this input's own (smaller than the program's: one a run is written whole at
    // its start); what an earlier input left in the ring goes first.
    void newRecord()
    {
        CaptureTap::Message left;
        while (controller.remapper().captured().next(left)) { }
        record = std::make_unique<CaptureRecord>(
            engine.rate(), CaptureRecord::SILENCE_SECONDS, 1 << 16);
    }

    // Everything sent since the last call goes to the synthesiser.
    void hearSent()
    {
        for (const Bytes& m : sent)
            synth.hear(m);
        sent.clear();
    }

    // One incoming message, checked against the remapper's routing.
    void receive(Bytes bytes)
    {
        const Bytes in = bytes;
        const unsigned int events = log.events;
        engine.handleCallback(0.0, &bytes);
        controller.drainEvents();
        const bool padStatus = !in.empty() && (in[0] == 0x90 || in[0] == 0x80);
        const bool padNote = padStatus && in.size() >= 2 && in[1] >= 36 && in[1] <= 51
            && (in.size() < 3 || in[2] < 0x80);
        if (in.empty() || (padStatus && !padNote) || in[0] == 0xD0) {
            check(sent.empty(), "a dropped message sent something");
            check(log.events == events, "a dropped message told the pad listeners");
            return;
        }
        if (!padNote) {
            check(sent.size() == 1 && sent[0] == in, "a passed-through message arrived changed");
            check(log.events == events, "a passed-through message told the pad listeners");
            sent.clear();
            return;
        }
        check(log.events == events + 1, "a pad message did not tell the pad listeners once");
        for (const Bytes& m : sent) {
            // The message's own form with a chord note, or a restarted pad's bare note-off.
            const bool ownForm
                = m.size() == in.size() && std::equal(m.begin() + 2, m.end(), in.begin() + 2);
            const bool bareOff = m.size() == 3 && m[0] == 0x80 && m[2] == 0;
            check(ownForm || bareOff, "a pad message sent a note in another form");
        }
        hearSent();
    }

    Chord chord(Input& input)
    {
        Chord chord;
        const unsigned int shape = input.next();
        const unsigned int degrees = shape % 7;
        // Some are borrowed from a mode of their own.
        const unsigned int mode = shape / 7 % (ModeFactory::COUNT + 1);
        if (mode > 0)
            chord.mode(static_cast<ScaleModeName>(mode - 1));
        for (unsigned int i = 0; i < degrees; ++i)
            chord.addScaleValue(1 + input.next() % 15);
        // Up to octave 9: the highest notes fold down.
        chord.octave(1 + static_cast<int>(input.next() % 9));
        return chord;
    }

    void step(Input& input)
    {
        MidiRemapper& remapper = controller.remapper();
        const unsigned int op = input.next();
        switch (op % 12) {
        case 0:
        case 1:
        case 2: {
            // A pad's message, sometimes of a note beside the pads, sometimes without velocity.
            const unsigned int flags = input.next();
            Bytes m = { static_cast<unsigned char>(flags & 1 ? 0x80 : 0x90),
                static_cast<unsigned char>(35 + input.next() % 18) };
            if (!(flags & 2))
                m.push_back(static_cast<unsigned char>(input.next() & (flags & 4 ? 0x7F : 0xFF)));
            receive(m);
            break;
        }
        case 3:
        case 4: {
            Bytes m(1 + input.next() % 6);
            for (unsigned char& b : m)
                b = static_cast<unsigned char>(input.next());
            receive(m);
            break;
        }
        case 5: {
            // Long: system exclusive and the like, or garbage of any length.
            Bytes m(input.next());
            for (unsigned char& b : m)
                b = static_cast<unsigned char>(input.next());
            receive(m);
            break;
        }
        case 6: {
            // A keyboard pad, as the window hands it to the MIDI side.
            const unsigned int pad = input.next();
            remapper.pushPad(pad % 16, !(pad & 0x10), 100);
            hearSent();
            break;
        }
        case 7:
            KeyState::INSTANCE()->key(static_cast<int>(input.next() % 12));
            break;
        case 8:
            KeyState::INSTANCE()->mode(
                static_cast<ScaleModeName>(input.next() % ModeFactory::COUNT));
            break;
        case 9: {
            const unsigned int pad = input.next();
            Chord c = chord(input);
            if (pad & 0x10)
                controller.addChord(c);
            else
                remapper.setPadChord(pad % 16, c);
            break;
        }
        case 10: {
            const unsigned int pad = input.next();
            if (pad < 0x20)
                controller.clearAll();
            else
                controller.clearPad(pad % 16);
            break;
        }
        case 11: {
            // The chord audition: one more source of the note account.
            const unsigned int how = input.next();
            if (how & 1) {
                remapper.releaseSource(audition);
            } else {
                Chord c = chord(input);
                std::vector<int> notes;
                for (int degree : c.scaleValues())
                    notes.push_back(KeyState::INSTANCE()->scaleToNote(
                        static_cast<unsigned int>(degree), static_cast<unsigned int>(c.octave())));
                remapper.soundSource(audition, 0, 1 + (how >> 1) % 127, notes);
            }
            hearSent();
            break;
        }
        }
        check(sent.empty(), "a change sent notes");
        // Step by step: the ring never fills, so the record misses nothing.
        record->drain(controller.remapper().captured());
    }

    // Every pad released as the controller would, then the audition: nothing may sound.
    void releaseEverything()
    {
        for (unsigned int pad = 0; pad < 16; ++pad)
            receive({ 0x80, static_cast<unsigned char>(36 + pad), 0 });
        controller.remapper().releaseSource(audition);
        hearSent();
        check(controller.remapper().noteTracker().silent(), "the note account holds notes");
        check(synth.silent(), "a note still sounds after every pad was released");
        // Notes passed through from the input may still sound: the file ends them.
        record->drain(controller.remapper().captured());
        if (record->takes().empty())
            return;
        const SmfWriter::File file = SmfWriter::write(*record,
            { record->takes().front().start, record->begin(), record->end(),
                record->time(record->end() - 1) });
        checkChunks(file.bytes);
    }

    // The header, then two tracks whose lengths fill the file.
    static void checkChunks(const std::string& smf)
    {
        const auto length = [&](std::size_t at) {
            std::size_t n = 0;
            for (std::size_t i = 0; i < 4; ++i)
                n = n << 8 | static_cast<unsigned char>(smf[at + i]);
            return n;
        };
        check(smf.compare(0, 4, "MThd") == 0 && length(4) == 6, "a file without its header");
        std::size_t at = 14;
        for (int track = 0; track < 2; ++track) {
            check(at + 8 <= smf.size() && smf.compare(at, 4, "MTrk") == 0, "a track is missing");
            at += 8 + length(at + 4);
            check(at <= smf.size() && smf.compare(at - 3, 3, std::string("\xFF\x2F\x00", 3)) == 0,
                "a track does not end with End of Track");
        }
        check(at == smf.size(), "the tracks do not fill the file");
    }

    void reset()
    {
        controller.clearAll();
        KeyState::INSTANCE()->key(0);
        KeyState::INSTANCE()->mode(MAJOR);
        synth.reset();
        sent.clear();
    }
};

World* world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A server name nobody runs: the engine opens no MIDI system of the machine.
    setenv("JACK_DEFAULT_SERVER", ("pmx-fuzz-none-" + std::to_string(getpid())).c_str(), 1);
    world = new World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    world->newRecord();
    while (input.more())
        world->step(input);
    world->releaseEverything();
    world->reset();
    return 0;
}
