#pragma once

// Which octave each note of a chord sounds in, in the order a pad steps through them. ROOT is how
// every chord sounded before voicings existed.
enum class Voicing { ROOT, INV1, INV2, INV3, DROP2, OPEN };
