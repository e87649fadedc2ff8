#include "app/file/PadSetFile.h"

#include "music/Voicings.h"
#include "music/scale/ModeFactory.h"
#include "pad/midi/MidiRemapper.h"

#include <QFile>
#include <QSaveFile>

#include <pugixml.hpp>

#include <climits>
#include <cstring>
#include <iostream>
#include <optional>

namespace {

// The limit for a pad index in a file. The error message in RecordReader spells the range out as
// 0-15 and has to change with it.
const unsigned int PAD_COUNT = 16;
// Far more degrees than any chord has; keeps the sorting insert of each degree cheap.
const std::size_t MAX_SCALE_VALUES = 1000;

// Collects the output of pugixml, which may deliver a document in several pieces; each is appended
// by its size, as the pieces are not terminated strings.
class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override
    {
        _text.append(static_cast<const char*>(data), size);
    }
    std::string _text;
};

// A whole decimal integer, blanks around it allowed: "4", " -2 ". False for anything else ("four",
// "4x", "") and for a value that does not fit an int.
bool readInt(const char* text, int& value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const char* p = text;
    while (blank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    while (blank(*p))
        ++p;
    if (*p != '\0')
        return false;
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
// The scene's font decoder trusts its input and reads past the end of a broken sequence.
bool isUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Read as unsigned, since a plain char may be signed and bytes from 0x80 up would then
        // compare as negative.
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned int code = 0;
        unsigned int least = 0;
        // The top bits of the first byte tell how many bytes follow, and least is the smallest
        // code that needs that length. C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is fine; C0 AF
        // gives 0x2F, below 0x80, and is refused as overlong. A stray continuation byte matches no
        // branch.
        if ((lead & 0xE0) == 0xC0) {
            more = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Checked before the loop, which would otherwise read past the end of a sequence that is
        // cut short.
        if (end - p < more)
            return false;
        for (; more > 0; --more, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

// Reads one record; what is wrong with the first bad value goes to error, naming the pad by its
// id, the attribute and the text it holds: "pad 1: octave \"four\" is not a number".
class RecordReader {
public:
    bool read(const pugi::xml_node& pad, unsigned int place, PadSetFile::Record& record,
        std::string& error)
    {
        _error = &error;
        pugi::xml_attribute index = pad.first_attribute();
        pugi::xml_attribute note = index.next_attribute();
        int id = 0;
        _pad = index ? "pad " + quotedUnlessNumber(index.value())
                     : "pad record " + std::to_string(place);
        if (!number(index, "id", id) || !number(note, "input note", record.inputNote))
            return false;
        if (id < 0 || static_cast<unsigned int>(id) >= PAD_COUNT)
            return fail(quoted(index) + " is outside 0-15");
        record.id = static_cast<unsigned int>(id);
        if (record.inputNote < 0)
            return fail(quoted(note) + " is negative");

        pugi::xml_node chord = pad.first_child();
        if (!element(chord, "chord"))
            return false;
        pugi::xml_attribute octave = chord.first_attribute();
        pugi::xml_attribute label = octave.next_attribute();
        if (!number(octave, "octave", record.octave) || !limited(octave, record.octave))
            return false;
        if (!label)
            return fail("no label");
        record.label = label.value();
        if (!isUtf8(record.label))
            return fail("label is not valid UTF-8");
        // By name from the third attribute on, where files of other programs keep their own.
        for (pugi::xml_attribute extra = label.next_attribute(); extra;
             extra = extra.next_attribute()) {
            if (std::strcmp(extra.name(), "voicing") == 0) {
                const std::optional<Voicing> voicing = Voicings::parse(extra.value());
                if (!voicing)
                    return fail(quoted(extra) + " is none of inv1, inv2, inv3, drop2, open");
                record.voicing = *voicing;
            } else if (std::strcmp(extra.name(), "mode") == 0) {
                record.mode = ModeFactory::INSTANCE()->named(extra.value());
                if (!record.mode)
                    return fail(quoted(extra) + " is none of " + modeNames());
            }
        }

        pugi::xml_node list = chord.first_child();
        if (!element(list, "scale value list"))
            return false;
        for (pugi::xml_node value = list.first_child(); value; value = value.next_sibling()) {
            if (value.type() != pugi::node_element)
                continue;
            int degree = 0;
            if (!number(value.first_attribute(), "scale value", degree)
                || !limited(value.first_attribute(), degree))
                return false;
            if (record.scaleValues.size() == MAX_SCALE_VALUES)
                return fail("more than " + std::to_string(MAX_SCALE_VALUES) + " scale values");
            record.scaleValues.push_back(degree);
        }
        return true;
    }

private:
    // "Major, Minor, ..." as the file writes them.
    static std::string modeNames()
    {
        std::string names;
        for (unsigned int i = 0; i < ModeFactory::COUNT; ++i)
            names += (i == 0 ? "" : ", ")
                + ModeFactory::INSTANCE()->getScaleMode(static_cast<ScaleModeName>(i))->label();
        return names;
    }

    // A value quoted in a message, cut short should a file hold a long one.
    static std::string shortened(const char* value)
    {
        const std::string text = value;
        return text.size() <= 20 ? text : text.substr(0, 20) + "...";
    }
    // The attribute's name and its text: octave "four".
    static std::string quoted(const pugi::xml_attribute& attribute)
    {
        return std::string(attribute.name()) + " \"" + shortened(attribute.value()) + "\"";
    }
    static std::string quotedUnlessNumber(const char* value)
    {
        int number = 0;
        return readInt(value, number) ? std::to_string(number) : "\"" + shortened(value) + "\"";
    }

    bool fail(const std::string& what)
    {
        *_error = _pad + ": " + what;
        return false;
    }

    bool number(const pugi::xml_attribute& attribute, const std::string& what, int& value)
    {
        if (!attribute)
            return fail("no " + what);
        const std::string text = attribute.value();
        if (readInt(attribute.value(), value))
            return true;
        // Digits that overflow are a number still, only too large.
        const bool digits = !text.empty()
            && text.find_first_not_of("+-0123456789 \t\r\n") == std::string::npos
            && text.find_first_of("0123456789") != std::string::npos;
        return fail(quoted(attribute) + (digits ? " does not fit an int" : " is not a number"));
    }

    bool limited(const pugi::xml_attribute& attribute, int value)
    {
        if (value < 1)
            return fail(quoted(attribute) + " is below 1");
        if (value > PadSetFile::MAX_VALUE)
            return fail(quoted(attribute) + " is above " + std::to_string(PadSetFile::MAX_VALUE));
        return true;
    }

    bool element(const pugi::xml_node& node, const std::string& what)
    {
        if (!node)
            return fail("no " + what);
        if (node.type() != pugi::node_element)
            return fail(what + " is not an element");
        return true;
    }

    std::string* _error = nullptr;
    // How the messages name the pad.
    std::string _pad;
};

// The whole text as a number without sign, and nothing else (blanks around it allowed).
bool readCount(const char* text, unsigned int& value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    unsigned long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned long>(*p - '0');
        if (v > 1000000)
            return false;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    value = static_cast<unsigned int>(v);
    return *p == '\0';
}

// The attribute as a number from least to most in steps of unit, into value; false for anything
// else.
bool ranged(const pugi::xml_attribute& attribute, unsigned int least, unsigned int most,
    unsigned int unit, unsigned int& value)
{
    unsigned int number = 0;
    if (!readCount(attribute.value(), number) || number < least || number > most
        || number % unit != 0)
        return false;
    value = number;
    return true;
}

// The Play element's attributes by name; those it does not know are a later program's.
bool readPlay(const pugi::xml_node& node, PlaySettings& play, std::string& error)
{
    PlaySettings read;
    for (pugi::xml_attribute attribute : node.attributes()) {
        const std::string name = attribute.name();
        const std::string value = attribute.value();
        const std::string quoted
            = "\"" + (value.size() <= 20 ? value : value.substr(0, 20) + "...") + "\"";
        if (name == "style") {
            const std::optional<PlaySettings::Style> style = PlaySettings::parseStyle(value);
            if (!style) {
                error = "style " + quoted + " is none of " + PlaySettings::styleList();
                return false;
            }
            read.style = *style;
        } else if (name == "rate") {
            const std::optional<PlaySettings::Rate> rate = PlaySettings::parseRate(value);
            if (!rate) {
                error = "rate " + quoted + " is none of " + PlaySettings::rateList();
                return false;
            }
            read.rate = *rate;
        } else if (name == "step") {
            if (!ranged(attribute, 0, PlaySettings::MAX_STEP, PlaySettings::STEP_UNIT, read.step)) {
                error = "step " + quoted + " is not 0 to 100 in steps of 5";
                return false;
            }
        } else if (name == "gate") {
            if (!ranged(attribute, PlaySettings::MIN_GATE, PlaySettings::MAX_GATE, 1, read.gate)) {
                error = "gate " + quoted + " is not 10 to 100";
                return false;
            }
        } else if (name == "octaves") {
            if (!ranged(attribute, 1, PlaySettings::MAX_OCTAVES, 1, read.octaves)) {
                error = "octaves " + quoted + " is not 1 to 3";
                return false;
            }
        }
    }
    play = read;
    return true;
}

// The console line, and the same words for whoever shows them to the player.
void report(const std::string& text, std::string* said)
{
    std::cout << text << std::endl;
    // Callers that need only the console line may pass null.
    if (said != nullptr)
        *said = text;
}

} // namespace

QString PadSetFile::withXmlSuffix(const QString& name)
{
    // The comparison is case-sensitive: "set.xml" stays as it is, while "set.XML" becomes
    // "set.XML.xml".
    return name.endsWith(QStringLiteral(".xml"), Qt::CaseSensitive) ? name : name + ".xml";
}

bool PadSetFile::save(MidiRemapper& remapper, const QString& fileName, std::string* failure)
{
    const std::string text = write(remapper);
    // A temporary file in the same folder, renamed over the target only once complete.
    QSaveFile file(fileName);
    // Without a temporary file the save is to fail; the fallback would write straight into the
    // target, and an interrupted write could then destroy the old pad set.
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly);
    // Fewer bytes accepted than offered counts as a failure too, so a partial text is never
    // committed.
    if (ok)
        ok = file.write(text.data(), static_cast<qint64>(text.size()))
            == static_cast<qint64>(text.size());
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        report("Failed to save file: " + fileName.toStdString() + ": "
                + file.errorString().toStdString(),
            failure);
    return ok;
}

bool PadSetFile::load(MidiRemapper& remapper, const QString& fileName, std::string* said)
{
    const std::string failure = "Failed to load file: " + fileName.toStdString() + ": ";
    QFile file(fileName);
    if (!file.exists()) {
        report("No such file: " + fileName.toStdString(), said);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        report(failure + file.errorString().toStdString(), said);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        report(failure + file.errorString().toStdString(), said);
        return false;
    }
    file.close();

    std::vector<Record> records;
    PlaySettings play;
    std::string error;
    if (!read(bytes.constData(), static_cast<std::size_t>(bytes.size()), records, error, &play)
        || !distinctNotes(records, error)) {
        report(failure + error, said);
        return false;
    }
    apply(remapper, records, play);
    return true;
}

std::string PadSetFile::write(MidiRemapper& remapper)
{
    // The GUI's own pads: the latest of every change.
    const std::vector<PadData> pads = remapper.copyPads();

    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    pugi::xml_node root = doc.append_child("PadController");
    for (const PadData& pad : pads) {
        pugi::xml_node padNode = root.append_child("Pad");
        padNode.append_attribute("id") = pad.id();
        padNode.append_attribute("inputNote") = pad.inputNote();
        pugi::xml_node chordNode = padNode.append_child("Chord");
        chordNode.append_attribute("octave") = pad.chord().octave();
        chordNode.append_attribute("label") = pad.chord().label().c_str();
        // None for root position: files without voicings stay as they were.
        if (pad.chord().voicing() != Voicing::ROOT)
            chordNode.append_attribute("voicing")
                = std::string(Voicings::fileValue(pad.chord().voicing())).c_str();
        // Only a borrowed chord has a mode of its own: other files stay as they were.
        if (pad.chord().mode())
            chordNode.append_attribute("mode")
                = ModeFactory::INSTANCE()->getScaleMode(*pad.chord().mode())->label().c_str();
        pugi::xml_node values = chordNode.append_child("ScaleValues");
        for (int value : pad.chord().scaleValues())
            values.append_child("ScaleValue").append_attribute("note") = value;
    }
    // None for the default: such a pad set's file stays as it always was.
    const PlaySettings play = remapper.play().state().settings;
    if (!play.isDefault()) {
        pugi::xml_node node = root.append_child("Play");
        node.append_attribute("style") = PlaySettings::fileValue(play.style);
        node.append_attribute("step") = play.step;
        node.append_attribute("rate") = PlaySettings::fileValue(play.rate);
        node.append_attribute("gate") = play.gate;
        node.append_attribute("octaves") = play.octaves;
    }
    StringWriter writer;
    doc.save(writer, "    ", pugi::format_indent, pugi::encoding_utf8);
    return writer._text;
}

bool PadSetFile::read(const char* data, std::size_t size, std::vector<Record>& records,
    std::string& error, PlaySettings* play)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(data, size);
    if (!result) {
        error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
        return false;
    }
    std::vector<Record> found;
    PlaySettings settings;
    bool played = false;
    RecordReader reader;
    for (pugi::xml_node top : doc.children()) {
        if (top.type() != pugi::node_element)
            continue;
        // The Pad records up to the first Play element; from there on, elements by name.
        bool afterPads = false;
        for (pugi::xml_node pad : top.children()) {
            if (pad.type() != pugi::node_element)
                continue;
            if (std::strcmp(pad.name(), "Play") == 0) {
                std::string what;
                if (played) {
                    error = "more than one Play element";
                    return false;
                }
                if (!readPlay(pad, settings, what)) {
                    error = "play style: " + what;
                    return false;
                }
                played = afterPads = true;
                continue;
            }
            if (afterPads)
                continue;
            Record record;
            if (!reader.read(pad, static_cast<unsigned int>(found.size() + 1), record, error))
                return false;
            found.push_back(std::move(record));
        }
    }
    records = std::move(found);
    if (play != nullptr)
        *play = settings;
    return true;
}

bool PadSetFile::distinctNotes(const std::vector<Record>& records, std::string& error)
{
    // The note each pad the file names is left with (a later record of a pad wins).
    std::vector<int> notes(PAD_COUNT, -1);
    for (const Record& record : records)
        if (record.id < PAD_COUNT)
            notes[record.id] = record.inputNote;
    for (std::size_t a = 0; a < notes.size(); ++a)
        for (std::size_t b = a + 1; b < notes.size(); ++b)
            if (notes[a] >= 0 && notes[a] == notes[b]) {
                error = "pads " + std::to_string(a) + " and " + std::to_string(b)
                    + " share the input note " + std::to_string(notes[a]);
                return false;
            }
    return true;
}

void PadSetFile::apply(MidiRemapper& remapper, const std::vector<Record>& records)
{
    // The new pads are built on copies and handed to the MIDI side in one step.
    std::vector<PadData> next;
    next.reserve(records.size());
    for (const Record& record : records) {
        next.push_back(remapper.padData(record.id));
        PadData& pad = next.back();
        pad.inputNote(record.inputNote);
        Chord& chord = pad.chord();
        chord.clear();
        chord.octave(record.octave);
        chord.label() = record.label;
        chord.voicing(record.voicing);
        chord.mode(record.mode);
        for (int value : record.scaleValues)
            chord.addScaleValue(static_cast<unsigned int>(value));
        pad.update();
    }
    remapper.publishPads(next);
}

void PadSetFile::apply(
    MidiRemapper& remapper, const std::vector<Record>& records, const PlaySettings& play)
{
    apply(remapper, records);
    remapper.play().settings(play, true);
}
