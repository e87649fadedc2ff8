#pragma once

#include "music/scale/ScaleMode.h"

#include <vector>

// Owns the four scale modes and defines their cycling order. Created on first use (during
// start-up, on the GUI thread) and never destroyed; read-only afterwards.
class ModeFactory {
public:
    static ModeFactory* INSTANCE();

    ScaleMode* getScaleMode(ScaleModeName name) const { return _modes[name]; }
    static ScaleModeName nextMode(ScaleModeName n);
    static ScaleModeName prevMode(ScaleModeName n);

private:
    ModeFactory();
    void initialize();

    static ModeFactory* _singleton;
    std::vector<ScaleMode*> _modes;
};
