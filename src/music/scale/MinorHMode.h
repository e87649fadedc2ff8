#pragma once

#include "music/scale/ScaleMode.h"

// The "Minor(H)" scale mode.
class MinorHMode : public ScaleMode {
public:
    MinorHMode();

protected:
    void createScale() override;
};
