/*
 * Lays out sixteen pads on a base and a plate, lights them from pad events and finds the pad under
 * a screen point. An event only tells its pad that it was hit or released; the colour follows in
 * prepareFrame(), which asks each pad for its colour at that moment. Drawing then walks the
 * component list that initialize() filled: base, plate, pads.
 */
#include "pad/gfx/PadControllerObject.h"

#include "pad/midi/PadEvent.h"

PadControllerObject::PadControllerObject()
    : _baseBox(1, 1, 1)
    , _plateBox(1, 1, 1)
    , _pads { { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 },
        { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 },
        { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } }
{
    initialize();
}

namespace {

void setUpBox(GfxBoxObject& box, float w, float h, float d, float shininess, float specular)
{
    box.width(w);
    box.height(h);
    box.depth(d);
    box.shininess(shininess);
    box.specular(specular);
    box.emission(0.0f);
}

}

void PadControllerObject::initialize()
{
    // The list holds plain pointers to this object's own members: it owns nothing, and the
    // pointers are good only while the object stays where it is.
    _components.clear();

    setUpBox(_baseBox, 115, 115, 20, 1.0f, 0.3f);
    _baseBox.translate(-57.5f, -57.5f, -20.0f);
    _baseBox.color(192, 192, 192, 255);
    _components.push_back(&_baseBox);

    setUpBox(_plateBox, 105, 105, 10, 1.0f, 0.0f);
    _plateBox.translate(-52.5f, -52.5f, -8.5f);
    _plateBox.color(32, 32, 32, 255);
    _components.push_back(&_plateBox);

    for (int i = 0; i < 16; ++i) {
        PadTextObject& p = _pads[i];
        // Columns come from i % 4 and rows from i / 4, 25 apart, which leaves 5 between pads 20
        // wide. Pad 0 starts at -47.5 and pad 15 at 75 - 47.5 = 27.5, ending at 47.5, so the grid
        // is centred on the origin.
        p.translate(25.0f * (i % 4) - 47.5f, 25.0f * (i / 4) - 47.5f, 0.0f);
        setUpBox(p.padObject, 20, 20, 3, 10.0f, 0.0f);
        p.padObject.emission(0.5f);
        QColor idle = PadObject::IDLE_COLOR;
        p.padObject.color(idle);
        _components.push_back(&p);
    }
}

void PadControllerObject::clearPad(unsigned int i)
{
    assert(i < 16);
    _pads[i].labelText.setText("empty");
    _pads[i].setOctave(0);
}

void PadControllerObject::clearPads()
{
    for (unsigned int i = 0; i < 16; ++i)
        clearPad(i);
}

void PadControllerObject::handlePadEvent(PadEvent& e)
{
    PadObject& pad = _pads[e.padData().id()].padObject;
    const MidiEvent& midi = e.midiEvent();
    if (midi.isNoteOn()) {
        // The velocity is the third byte of a note on, scaled by 127 for the pad: 64 gives about
        // 0.5.
        const int velocity = midi.message().size() > 2 ? midi.message()[2] : -1;
        pad.hit(velocity / 127.0f);
    } else if (midi.isNoteOff()) {
        pad.idle();
    }
}

void PadControllerObject::advanceLights()
{
    // Read once, so that all pads are coloured for the same instant.
    const PadObject::Time now = PadObject::now();
    for (PadTextObject& p : _pads) {
        QColor shown = p.padObject.frameColor(now);
        // The qualified call runs GfxObject's own color(), whatever PadObject declares under that
        // name.
        p.padObject.GfxObject::color(shown);
    }
}

void PadControllerObject::prepareFrame()
{
    // The colour goes into the pad before the frame is drawn, so a hit shows on the very next
    // frame rather than one frame later. A hit after this asks for the next frame.
    advanceLights();
}

void PadControllerObject::drawComponent()
{
    for (GfxObject* component : _components)
        component->drawObject();
}

int PadControllerObject::padAt(int x, int y) const
{
    // The pixel as a box one wide and one high, to be tested against each pad's footprint. Where
    // footprints overlap, the lowest index wins; -1 means no pad.
    const GfxObject::Footprint point { x, y, x + 1, y + 1 };
    for (int i = 0; i < 16; ++i)
        if (_pads[i].padObject.footprint().contains(point))
            return i;
    return -1;
}
