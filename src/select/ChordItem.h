#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxObject.h"

#include <QColor>

#include <string>

// One row of a chord column: a box carrying the chord's label, white while selected and glowing
// green while suggested. [GUI] only: the suggestor lights it when the GUI thread drains the pad
// events.
class ChordItem : public GfxObject {
public:
    static constexpr int ITEM_WIDTH = 20;
    static constexpr int ITEM_HEIGHT = 10;
    static const QColor IDLE_COLOR;
    static const QColor SELECT_COLOR;
    static const QColor SUGGEST_COLOR;
    // The text's type: this size, down to the smallest where it does not fit.
    static constexpr unsigned int FONT_SIZE = 5;
    static constexpr unsigned int SMALLEST_FONT_SIZE = 3;

    // What the box shows and why.
    struct Look {
        QColor color;
        float emission;
        bool selected;
        bool suggested;
    };

    ChordItem();
    ~ChordItem() override;

    void initialize();
    // In smaller type while the text is wider than the box (a label with its voicing's name).
    void setText(std::string& text);
    const std::string& text() const { return _text.text(); }
    unsigned int fontSize() const { return _text.fontSize(); }

    void select();
    void idle();
    // 0 exactly ends the glow and restores the selection's look.
    void suggest(float strength);

    Look look() const;

protected:
    void drawComponent() override;

private:
    // Into the box; its setters ask for a frame when the look differs.
    void showLook(const QColor& color, float emission);

    GfxFtStringObject _text;
    GfxBoxObject _box;
    bool _selected;
    bool _suggested;
};
