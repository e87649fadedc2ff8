/*
 * Gives each mode its fixed label; TONAL leaves the switch for the return at the end.
 */
#include "stat/SuggestMode.h"

const char* suggestModeLabel(SuggestMode mode)
{
    switch (mode) {
    case SuggestMode::STATISTICAL:
        return "Suggest Mode: Statistical";
    case SuggestMode::LEARNED:
        return "Suggest Mode: Learned";
    case SuggestMode::TONAL:
        break;
    }
    return "Suggest Mode: Tonal";
}
