#pragma once

#include "music/scale/ScaleMode.h"

// The "Major" scale mode.
class MajorMode : public ScaleMode {
public:
    MajorMode();

protected:
    void createScale() override;
};
