/*
 * Works out a pad's light frame by frame. hit(), suggest() and idle() only set the state and the
 * base colour; frameColor() then derives the colour to show. A hit pulses by the clock until
 * idle() is called, a suggestion glows steadily, and an idle pad fades from its last level. The
 * fade advances with each call rather than with time, so frameColor() should be called once per
 * frame.
 */
#include "pad/gfx/PadObject.h"

#include "util/CommonUtil.h"

#include <cmath>

const QColor PadObject::IDLE_COLOR(192, 192, 192, 255);
const QColor PadObject::HIT_COLOR(127, 0, 0, 255);
const QColor PadObject::SUGGEST_COLOR(0, 127, 0, 255);

namespace {

// Ten tenth-steps from 1.0 leave a float residue of about 1e-7, not 0: treat it as 0 so
// that a full-strength light is back at exactly IDLE_COLOR after ten frames.
constexpr float FADE_STEP = 0.1f;
constexpr float FADE_RESIDUE = 1e-4f;

}

PadObject::PadObject(float a, float b, float c)
    : GfxBoxObject(a, c, b)
    , state(IDLE)
    , _baseColor()
    , _level(0.0f)
    , _hitTime()
    , _pulsePeriod(2)
    , _pulseLow(0.5f)
    , _pulseHigh(1.0f)
    , _suggestFloor(0.0f)
    , _moving(false)
{
}

void PadObject::color(QColor& c)
{
    _baseColor = c;
    markChanged();
}

void PadObject::color(int r, int g, int b, int a)
{
    _baseColor.setRgb(r, g, b, a);
    markChanged();
}

void PadObject::hit(float strength)
{
    state = HIT;
    _hitTime = now();
    // The weight runs from 0.5 at strength 0 to 1.0 at strength 1, so a soft hit still shows.
    _baseColor = CommonUtil::mixColors(IDLE_COLOR, HIT_COLOR, 0.5f + 0.5f * strength);
    markChanged();
}

void PadObject::suggest(float strength)
{
    // A sounding pad keeps its hit light; a suggestion cannot replace it.
    if (state == HIT || strength < _suggestFloor)
        return;
    state = SUGGEST;
    _level = 1.0f;
    _baseColor = CommonUtil::mixColors(IDLE_COLOR, SUGGEST_COLOR, strength);
    markChanged();
}

void PadObject::idle()
{
    // Level and base colour stay as they are, because the fade starts from them.
    state = IDLE;
    _suggestFloor = 0.0f;
    markChanged();
}

PadObject::Time PadObject::now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

QColor PadObject::frameColor()
{
    return frameColor(now());
}

QColor PadObject::frameColor(Time now)
{
    const QColor shown = nextColor(now);
    // Read after nextColor(), so the step that brings the level to 0 already counts as still. A
    // suggestion's colour is constant and needs no further frames.
    _moving = state == HIT || (state == IDLE && _level > 0.0f);
    return shown;
}

QColor PadObject::nextColor(Time now)
{
    switch (state) {
    case HIT: {
        const float t = std::chrono::duration<float>(now - _hitTime).count();
        const float wave
            = (std::cos(6.2831853f * t / static_cast<float>(_pulsePeriod)) + 1.0f) / 2.0f;
        // With the initial settings the level is 1.0 at the hit, 0.5 after one second and 1.0
        // again after two.
        _level = _pulseLow + (_pulseHigh - _pulseLow) * wave;
        return CommonUtil::mixColors(IDLE_COLOR, _baseColor, _level);
    }
    case SUGGEST:
        return _baseColor;
    case IDLE:
        break;
    }
    if (_level == 0.0f)
        return IDLE_COLOR;
    _level -= FADE_STEP;
    if (_level <= FADE_RESIDUE) {
        _level = 0.0f;
        _baseColor = IDLE_COLOR;
    }
    return CommonUtil::mixColors(IDLE_COLOR, _baseColor, _level);
}

void PadObject::drawComponent()
{
    GfxBoxObject::drawComponent();
}
