/*
 * Turns the bound controls into XML text and back, and leaves the disk to TextFile. read() fetches
 * the text and hands it to parse(), which checks the root and its version, then has readControl()
 * turn each element into a binding, and stops at the first error with a reason. The bindings
 * gather in a list of their own and reach the caller only when the last has passed. write() saves
 * what format() makes.
 */
#include "control/ControlsFile.h"

#include "util/file/TextFile.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

// Far above what the program writes (a control a line): a larger file is not the controls.
constexpr std::size_t MAX_SIZE = 1 << 20;

// pugixml may hand over the output in several pieces, so each is appended.
class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override
    {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

// A whole number written as plain digits, within [low, high].
bool number(const char* text, int low, int high, int& out)
{
    // Six digits at most keep the value within an int, so the sum below cannot overflow. A sign, a
    // space or a point is refused; "007" is 7.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 6)
        return false;
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    if (value < low || value > high)
        return false;
    out = value;
    return true;
}

// A value quoted in a message, cut short should a file hold a long one.
std::string quoted(const char* value)
{
    const std::string text = value;
    return "\"" + (text.size() <= 20 ? text : text.substr(0, 20) + "...") + "\"";
}

// Stops at the first thing wrong with the element and puts it into what. On false the binding may
// be half filled, so parse() drops it.
bool readControl(const pugi::xml_node& node, ControlBinding& binding, std::string& what)
{
    // An attribute that is there but empty passes here and fails its own check below.
    for (const char* name : { "command", "type", "channel", "number" })
        if (!node.attribute(name)) {
            what = std::string("no ") + name;
            return false;
        }
    const char* command = node.attribute("command").value();
    const std::optional<ControlCommand> known = controlCommandOfId(command);
    if (!known) {
        what = "unknown command " + quoted(command);
        return false;
    }
    binding.command = *known;
    const char* type = node.attribute("type").value();
    bool typed = false;
    for (unsigned int t = 0; t < ControlSource::TYPES; ++t)
        if (std::strcmp(type, ControlSource::typeName(static_cast<ControlSource::Type>(t))) == 0) {
            binding.source.type = static_cast<ControlSource::Type>(t);
            typed = true;
        }
    if (!typed) {
        what = "type " + quoted(type) + " is none of cc, note, program";
        return false;
    }
    int channel = 0;
    int value = 0;
    if (!number(node.attribute("channel").value(), 1, 16, channel)) {
        what = "channel " + quoted(node.attribute("channel").value()) + " is not 1 to 16";
        return false;
    }
    if (!number(node.attribute("number").value(), 0, 127, value)) {
        what = "number " + quoted(node.attribute("number").value()) + " is not 0 to 127";
        return false;
    }
    // The file counts channels from 1, the source from 0: "10" becomes 9. The number is kept as
    // written, for programs too.
    binding.source.channel = static_cast<std::uint8_t>(channel - 1);
    binding.source.number = static_cast<std::uint8_t>(value);
    const ControlCommandInfo& info = controlCommandInfo(binding.command);
    // The types a command takes are bits: cc 1, note 2, program 4, so a command with sources 3
    // refuses a program.
    if ((info.sources & ControlSource::bit(binding.source.type)) == 0) {
        what = std::string(info.id) + " cannot be bound to a " + type;
        return false;
    }
    return true;
}

} // namespace

std::string ControlsFile::defaultPath()
{
    return TextFile::configHome() + "/pallomex/controls.xml";
}

ControlsFile::ControlsFile(std::string path)
    : _path(std::move(path))
{
}

ControlsFile::Read ControlsFile::parse(
    const std::string& text, std::vector<ControlBinding>& bindings, std::string& reason)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    if (!result) {
        reason = std::string(result.description()) + " at byte " + std::to_string(result.offset);
        return Read::BAD;
    }
    const pugi::xml_node root = doc.document_element();
    if (!root || std::strcmp(root.name(), "controls") != 0) {
        reason = "no <controls> element";
        return Read::BAD;
    }
    int version = 0;
    // A missing version reads as an empty string, which number() refuses.
    if (!number(root.attribute("version").value(), 1, 999999, version)) {
        reason = "no version, or not a whole number above 0";
        return Read::BAD;
    }
    // Tested before the controls are read, so a later version's unknown commands give NEWER and
    // not BAD.
    if (version > VERSION) {
        reason = "it is of version " + std::to_string(version) + ", this program reads "
            + std::to_string(VERSION);
        return Read::NEWER;
    }
    std::vector<ControlBinding> read;
    for (const pugi::xml_node& node : root.children()) {
        // Stray text and other nodes that are not elements are skipped and not counted.
        if (node.type() != pugi::node_element)
            continue;
        // Each good control joins read, so its size plus one is the place of this element: after
        // two, "control 3: ".
        const std::string where = "control " + std::to_string(read.size() + 1) + ": ";
        if (std::strcmp(node.name(), "control") != 0) {
            reason = where + "<" + node.name() + "> is not a control";
            return Read::BAD;
        }
        ControlBinding binding;
        std::string what;
        if (!readControl(node, binding, what)) {
            reason = where + what;
            return Read::BAD;
        }
        // Only the source must be unique; one command may have several controls.
        for (const ControlBinding& before : read)
            if (before.source == binding.source) {
                reason = where + binding.source.text() + " is bound twice";
                return Read::BAD;
            }
        read.push_back(binding);
    }
    bindings = std::move(read);
    return Read::LOADED;
}

ControlsFile::Read ControlsFile::read(
    std::vector<ControlBinding>& bindings, std::string& reason) const
{
    std::string text;
    switch (TextFile(_path).read(text, reason, MAX_SIZE)) {
    case TextFile::Read::MISSING:
        return Read::MISSING;
    case TextFile::Read::FAILED:
        return Read::BAD;
    case TextFile::Read::LOADED:
        break;
    }
    return parse(text, bindings, reason);
}

std::string ControlsFile::format(const std::vector<ControlBinding>& bindings)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("controls");
    root.append_attribute("version") = VERSION;
    for (const ControlBinding& binding : bindings) {
        pugi::xml_node node = root.append_child("control");
        node.append_attribute("command") = controlCommandInfo(binding.command).id;
        node.append_attribute("type") = ControlSource::typeName(binding.source.type);
        // Back to the file's count from 1: channel 9 is written as 10, while the number goes out
        // as stored.
        node.append_attribute("channel") = binding.source.channel + 1u;
        node.append_attribute("number") = static_cast<unsigned int>(binding.source.number);
    }
    StringWriter writer;
    // No XML declaration is written: without one, XML is taken to be UTF-8, which is what is saved
    // here.
    doc.save(
        writer, "    ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.text;
}

bool ControlsFile::write(const std::vector<ControlBinding>& bindings, std::string& reason) const
{
    return TextFile(_path).write(format(bindings), reason);
}

std::string ControlsFile::moveAside(std::string& reason) const
{
    return TextFile(_path).moveAside(reason);
}
