#pragma once

// What the suggestions come from: the tonal table, the counts of what followed what, or the
// learned model. M steps through them in this order, back to TONAL after LEARNED.
enum class SuggestMode { TONAL, STATISTICAL, LEARNED };

// The next mode M steps to.
constexpr SuggestMode nextSuggestMode(SuggestMode mode)
{
    return mode == SuggestMode::TONAL      ? SuggestMode::STATISTICAL
        : mode == SuggestMode::STATISTICAL ? SuggestMode::LEARNED
                                           : SuggestMode::TONAL;
}

// The label's text: "Suggest Mode: Tonal", "… Statistical", "… Learned".
const char* suggestModeLabel(SuggestMode mode);
