#pragma once

#include "midi/PlaySettings.h"
#include "music/Voicing.h"
#include "music/scale/ScaleModeName.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class MidiRemapper;

// Reads and writes pad sets as XML files: the Pad records, then the pad set's play style
// (<Play style="strum-up" step="25" rate="1/8" gate="80" octaves="1" />), written only where it
// is not block with every value at its default, so that such a pad set's file is as it always
// was. The reader takes the root's children as Pad records up to a Play element, and the
// elements from there on by name (a later program's own are skipped). [GUI] only; a load changes
// the pads and the style in one step each, after the whole file has been read and checked.
class PadSetFile {
public:
    // One pad as a file names it, already checked against the pad model's limits.
    struct Record {
        unsigned int id = 0;
        int inputNote = 0;
        int octave = 4;
        std::string label;
        // From the chord's "voicing" attribute; root position where it has none.
        Voicing voicing = Voicing::ROOT;
        // From its "mode" attribute, a borrowed chord's own mode; none follows the current one.
        std::optional<ScaleModeName> mode;
        std::vector<int> scaleValues;
    };

    // Octaves and scale values above this are refused: far below it no note computed from a
    // pad can overflow an int, far above it no chord is musical.
    static const int MAX_VALUE = 1000000;

    // Appends ".xml" unless the name ends so (case-sensitive).
    static QString withXmlSuffix(const QString& name);
    // Writes atomically: a failed save prints "Failed to save file: " and leaves the old file. The
    // line printed goes to failure too, if given.
    static bool save(
        MidiRemapper& remapper, const QString& fileName, std::string* failure = nullptr);
    // Changes no pad unless the whole file reads and every record is valid; a failure prints one
    // line, "No such file: " and the name, or "Failed to load file: " with the name and what is
    // wrong ("...: pad 1: octave \"four\" is not a number"), and hands that line to failure.
    static bool load(
        MidiRemapper& remapper, const QString& fileName, std::string* failure = nullptr);

    // The document of every pad of the remapper, exactly as save() writes it.
    static std::string write(MidiRemapper& remapper);
    // Reads every record of a document, and its play style into play if given (the defaults
    // where the file has none); on failure returns false, says why in error and leaves records
    // and play unchanged.
    static bool read(const char* data, std::size_t size, std::vector<Record>& records,
        std::string& error, PlaySettings* play = nullptr);
    // Whether the pads the records name each have an input note of their own; if not, error
    // says which two share one.
    static bool distinctNotes(const std::vector<Record>& records, std::string& error);
    // Applies the records in order (a later record of a pad wins), in one publish.
    static void apply(MidiRemapper& remapper, const std::vector<Record>& records);
    // The same, and the pad set's play style (as loaded: strum-alternate starts again at up).
    static void apply(
        MidiRemapper& remapper, const std::vector<Record>& records, const PlaySettings& play);
};
