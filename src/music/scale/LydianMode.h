#pragma once

#include "music/scale/ScaleMode.h"

// The "Lydian" scale mode.
class LydianMode : public ScaleMode {
public:
    LydianMode();

protected:
    void createScale() override;
};
