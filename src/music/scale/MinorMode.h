#pragma once

#include "music/scale/ScaleMode.h"

// The "Minor" scale mode.
class MinorMode : public ScaleMode {
public:
    MinorMode();

protected:
    void createScale() override;
};
