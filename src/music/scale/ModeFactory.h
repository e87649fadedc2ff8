#pragma once

#include "music/scale/ScaleMode.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Owns the scale modes and defines their cycling order. Created on first use (during start-up, on
// the GUI thread) and never destroyed; read-only afterwards, so any thread may read it.
class ModeFactory {
public:
    static constexpr unsigned int COUNT = 9;

    static ModeFactory* INSTANCE();

    const ScaleMode* getScaleMode(ScaleModeName name) const { return _modes[name].get(); }
    // Wrapping through all of them.
    static ScaleModeName nextMode(ScaleModeName n);
    static ScaleModeName prevMode(ScaleModeName n);
    // The mode whose label is exactly this ("Dorian", "Minor(H)"); none for any other text.
    std::optional<ScaleModeName> named(std::string_view label) const;

private:
    ModeFactory();
    void initialize();

    static ModeFactory* _singleton;
    std::vector<std::unique_ptr<ScaleMode>> _modes;
};
