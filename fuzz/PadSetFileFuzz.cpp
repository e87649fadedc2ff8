// Feeds the pad set reader arbitrary bytes. Whatever it accepts must respect the pad model's
// limits, give every pad notes that fit the note arithmetic in every key and mode, and survive
// a write and a second read unchanged.
#include "app/file/PadSetFile.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/scale/ModeFactory.h"
#include "pad/midi/MidiRemapper.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "PadSetFileFuzz: %s\n", what);
        std::abort();
    }
}

MidiEngine& engine()
{
    // Never initialised: no ports, sends are dropped.
    static MidiEngine engine;
    return engine;
}

std::vector<PadSetFile::Record> readBack(const std::string& text)
{
    std::vector<PadSetFile::Record> records;
    std::string error;
    check(PadSetFile::read(text.data(), text.size(), records, error),
        "what the program writes does not read back");
    check(records.size() == 16, "a written pad set does not name all 16 pads");
    return records;
}

} // namespace

// The MIDI back end is probed once here, outside the measured inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<PadSetFile::Record> records;
    std::string error;
    if (!PadSetFile::read(reinterpret_cast<const char*>(data), size, records, error)) {
        check(!error.empty(), "a refused document without a reason");
        return 0;
    }
    for (const PadSetFile::Record& r : records) {
        check(r.id < 16, "pad index outside 0-15");
        check(r.inputNote >= 0, "negative input note");
        check(r.octave >= 1 && r.octave <= PadSetFile::MAX_VALUE, "octave out of bounds");
        for (int v : r.scaleValues)
            check(v >= 1 && v <= PadSetFile::MAX_VALUE, "scale value out of bounds");
    }

    MidiRemapper remapper(engine());
    remapper.initialize();
    PadSetFile::apply(remapper, records);

    const long long highest
        = 12LL * PadSetFile::MAX_VALUE + 12 + 11 + 12LL * ((PadSetFile::MAX_VALUE - 1) / 7) + 11;
    // A voicing moves a note up past at most every other note of its chord (up to 1000), an
    // octave each; a single note inverted three times, three octaves.
    const long long voiced = highest + 12LL * 1000;
    check(voiced < INT_MAX / 2, "the value bound lets notes come near INT_MAX");
    KeyState* keyState = KeyState::INSTANCE();
    keyState->key(11);
    for (unsigned int mode = 0; mode < ModeFactory::COUNT; ++mode) {
        keyState->mode(static_cast<ScaleModeName>(mode));
        remapper.updatePadChords();
        for (unsigned int i = 0; i < remapper.padCount(); ++i) {
            const PadData& pad = remapper.padData(i);
            check(pad.outputNotes().size() == pad.chord().scaleValues().size(),
                "a degree without its note");
            for (int note : pad.outputNotes())
                check(note >= 0 && note <= voiced, "a note outside the arithmetic's range");
        }
    }
    keyState->key(0);
    keyState->mode(MAJOR);

    // Written, read into fresh pads and written again: the same bytes.
    const std::string text = PadSetFile::write(remapper);
    MidiRemapper again(engine());
    again.initialize();
    PadSetFile::apply(again, readBack(text));
    check(PadSetFile::write(again) == text, "a pad set changes on its way through a file");
    for (unsigned int i = 0; i < remapper.padCount(); ++i) {
        const PadData& a = remapper.padData(i);
        const PadData& b = again.padData(i);
        check(a.inputNote() == b.inputNote() && a.chord().octave() == b.chord().octave()
                && a.chord().label() == b.chord().label()
                && a.chord().scaleValues() == b.chord().scaleValues()
                && a.chord().voicing() == b.chord().voicing()
                && a.chord().mode() == b.chord().mode(),
            "a pad differs after a round trip");
    }
    return 0;
}
