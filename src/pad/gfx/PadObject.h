#pragma once

#include "gfx/object/GfxBoxObject.h"

#include <QColor>

#include <chrono>

// One pad's box and its light: red and pulsing while held, fading after release, green while
// suggested. [GUI] only. The owning grid calls frameColor() once per frame and stores the result
// in the drawn colour before it draws; hit(), suggest() and idle() raise changed(), so the next
// tick draws the pad.
class PadObject : public GfxBoxObject {
public:
    enum State { IDLE = 0, HIT = 1, SUGGEST = 2 };
    using Time = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    static const QColor IDLE_COLOR;
    static const QColor HIT_COLOR;
    static const QColor SUGGEST_COLOR;

    // Width a, height c, depth b.
    PadObject(float a, float b, float c);

    // The colour at full strength; the drawn colour is computed from it every frame.
    void color(QColor& c);
    void color(int r, int g, int b, int a);
    // The colour drawn (GfxObject's).
    using GfxObject::color;

    void hit(float strength);
    void suggest(float strength);
    void idle();

    // Advances the light one frame and returns the colour to draw; the pulse is taken at now.
    QColor frameColor();
    QColor frameColor(Time now);

    // The light moved in the last frameColor() (held and pulsing, or fading).
    bool animating() const override { return _moving; }

    static Time now();
    Time hitTime() const { return _hitTime; }
    float level() const { return _level; }
    const QColor& baseColor() const { return _baseColor; }

    // Read by the suggestor.
    State state;

protected:
    void drawComponent() override;

private:
    QColor nextColor(Time now);

    QColor _baseColor;
    float _level;
    Time _hitTime;
    unsigned int _pulsePeriod;
    float _pulseLow;
    float _pulseHigh;
    // Suggestions weaker than this are ignored; nothing raises it above 0 yet.
    float _suggestFloor;
    // Written by frameColor().
    bool _moving;
};
