#pragma once

#include "control/ControlBinding.h"

#include <string>
#include <vector>

// The file that keeps the controls bound to commands across runs, as XML:
//   <controls version="1">
//       <control command="key-up" type="cc" channel="1" number="20" />
//   </controls>
// The type is cc, note or program; channels 1 to 16, numbers 0 to 127 (programs as sent, 0 to
// 127, shown 1 to 128). A file is read whole and checked whole: one bad control refuses all of
// it. Written whole and atomically (TextFile). [GUI].
class ControlsFile {
public:
    // What the program writes; a reader takes this version and every earlier one.
    static const int VERSION = 1;

    enum class Read { LOADED, MISSING, BAD, NEWER };

    // $XDG_CONFIG_HOME/pallomex/controls.xml (~/.config when the variable is unset).
    static std::string defaultPath();

    explicit ControlsFile(std::string path);
    const std::string& path() const { return _path; }

    // The file into bindings, in its order; bindings are left as they were unless LOADED.
    Read read(std::vector<ControlBinding>& bindings, std::string& reason) const;
    // Checks text as read() checks a file's contents.
    static Read parse(
        const std::string& text, std::vector<ControlBinding>& bindings, std::string& reason);
    // The contents that would be read back as bindings.
    static std::string format(const std::vector<ControlBinding>& bindings);
    // False with the reason when it failed; the old file is then as it was.
    bool write(const std::vector<ControlBinding>& bindings, std::string& reason) const;
    // Renames the file to path.bad (path.N.bad when taken); the new name, empty on failure.
    std::string moveAside(std::string& reason) const;

private:
    std::string _path;
};
