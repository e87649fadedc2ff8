#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxObject.h"

#include <QColor>

#include <string>

// One row of a chord column: a box carrying the chord's label, white while selected and glowing
// green while suggested. select() and idle() run on the GUI thread, suggest() on the pad-event
// path (the MIDI input thread for controller pads, the GUI thread for keyboard pads). All three
// write the look under the MIDI lock; each frame copies it into the box under the same lock when
// it is prepared, before anything is drawn, and then draws without it, as the pad lights do.
class ChordItem : public GfxObject {
public:
    static constexpr int ITEM_WIDTH = 20;
    static constexpr int ITEM_HEIGHT = 10;
    static const QColor IDLE_COLOR;
    static const QColor SELECT_COLOR;
    static const QColor SUGGEST_COLOR;

    // What the box shows and why; a copy taken under the MIDI lock.
    struct Look {
        QColor color;
        float emission;
        bool selected;
        bool suggested;
    };

    ChordItem();
    ~ChordItem() override;

    void initialize();
    // GUI thread.
    void setText(std::string& text);
    const std::string& text() const { return _text.text(); }

    // GUI thread.
    void select();
    void idle();
    // Pad-event path, any thread. 0 exactly ends the glow and restores the selection's look.
    void suggest(float strength);

    // Any thread.
    Look look() const;

protected:
    // Takes the look under the lock, before anything of the frame is drawn.
    void prepareFrame() override;
    void drawComponent() override;

private:
    // With the MIDI lock held; asks for a frame when the look differs.
    void showLook(const QColor& color, float emission);
    // GUI thread: the handed-over look into the box, copied under the lock, set outside it.
    void takeLook();

    GfxFtStringObject _text;
    GfxBoxObject _box;
    bool _selected;
    bool _suggested;
    // The look handed to the next frame; written and read under the MIDI lock.
    QColor _lookColor;
    float _lookEmission;
};
