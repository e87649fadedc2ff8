// Writes the triad and the seventh chord on every degree of the nine scale modes in all twelve
// keys, as the music theory library Tonal (tonaljs, npm package "tonal") names and spells them,
// in MIDI note numbers: degree 1 in octave 4 (C4 = 60), each chord's notes ascending from its
// root, and degree 1 once more an octave up. Run by make-selector-chords beside this file.
"use strict";
const { Chord, Key, Mode, Note, Scale } = require("tonal");

const KEYS = ["C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"];
// The instrument's mode names, and where Tonal keeps each: a church mode of its mode dictionary,
// or one of the scales of its minor keys.
const MODES = [
    ["Major", "ionian"],
    ["Minor", "aeolian"],
    ["Minor(H)", "harmonic"],
    ["Lydian", "lydian"],
    ["Dorian", "dorian"],
    ["Phrygian", "phrygian"],
    ["Mixolydian", "mixolydian"],
    ["Locrian", "locrian"],
    ["Minor(M)", "melodic"],
];

function fail(what) {
    process.stderr.write(what + "\n");
    process.exit(1);
}

// The scale's notes from degree 1 in octave 4, and the chord names Tonal gives its degrees.
function chordsOf(tonic, where) {
    if (Mode.names().includes(where))
        return {
            scale: Mode.notes(where, tonic + "4"),
            triads: Mode.triads(where, tonic),
            sevenths: Mode.seventhChords(where, tonic),
        };
    const key = Key.minorKey(tonic);
    const chords = {
        scale: Scale.get(tonic + "4 " + where + " minor").notes,
        triads: [...key[where].triads],
        sevenths: [...key[where].chords],
    };
    if (where === "harmonic") {
        // The instrument's one exception: in harmonic minor the chords on the third degree keep
        // the natural minor's seventh degree (a major III and a major seventh, not augmented).
        chords.triads[2] = key.natural.triads[2];
        chords.sevenths[2] = key.natural.chords[2];
    }
    if (where === "melodic") {
        // Tonal names a melodic minor key's tonic chord m6 (its common use); the seventh chord
        // stacked in thirds on degree 1 is the minor-major seventh, which harmonic minor has on
        // its degree 1 too (the two scales share degrees 1, 3, 5 and 7).
        chords.sevenths[0] = key.harmonic.chords[0];
    }
    return chords;
}

// The chord's notes as MIDI numbers from its root, spelled with the root's octave.
function notesOf(name, root) {
    const chord = Chord.get(name);
    if (chord.empty || Note.chroma(chord.tonic) !== Note.chroma(root))
        fail("chord " + name + " is not on " + root);
    return chord.intervals.map((interval) => Note.midi(Note.transpose(root, interval)));
}

const lines = [
    "# The selector's triads and sevenths on degrees 1-7 in octave 4 and on degree 1 an octave up,",
    "# in every key and mode, as the music theory library Tonal spells them. Made by",
    "# make-selector-chords beside this file; do not edit by hand.",
    "# key (0 = C) | mode | degree (8: degree 1 an octave up) | shape | chord | MIDI notes",
];
KEYS.forEach((tonic, key) => {
    for (const [mode, where] of MODES) {
        const chords = chordsOf(tonic, where);
        if (chords.scale.length !== 7)
            fail("no seven-note scale for " + tonic + " " + mode);
        const chromas = chords.scale.map((n) => Note.chroma(n));
        for (let degree = 1; degree <= 8; ++degree) {
            const i = (degree - 1) % 7;
            const root = degree === 8 ? Note.transpose(chords.scale[0], "8P") : chords.scale[i];
            for (const [shape, names] of [["triad", chords.triads], ["seventh", chords.sevenths]]) {
                const notes = notesOf(names[i], root);
                // Every note in the scale, but for the exception above.
                const exception = where === "harmonic" && i === 2;
                notes.forEach((note, n) => {
                    if (!chromas.includes(note % 12) && !(exception && n === 2))
                        fail(names[i] + " in " + tonic + " " + mode + " leaves the scale");
                });
                lines.push([key, mode, degree, shape, names[i], ...notes].join(" "));
            }
        }
    }
});
process.stdout.write(lines.join("\n") + "\n");
