#pragma once

// The four scale modes; each value is also the mode's index in the mode factory.
enum ScaleModeName { MAJOR = 0, MINOR = 1, MINOR_H = 2, LYDIAN = 3 };
