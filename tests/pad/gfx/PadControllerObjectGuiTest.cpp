/*
 * Draws the pad grid into the GL test scene and checks the pixels read back at fixed scene points.
 * frameAt draws a whole new frame on every call, and drawing is also what moves a fading light on,
 * so the number and order of calls decide which colour is seen. send feeds note messages straight
 * into the grid, with no MIDI engine between, and they show in the next frame drawn.
 */
#include "pad/gfx/PadControllerObject.h"

#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"

#include "GlTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sample points in the scene, before any rotation: pad centres clear of their texts, the plate
// between pads 0 and 1, the base's rim and the black outside.
struct Point {
    float x, y, z;
};
const Point PAD_0 = { -33.5f, -37.5f, 3 };
const Point PAD_15 = { 41.5f, 37.5f, 3 };
const Point PLATE_GAP = { -25, -37.5f, 1.5f };
const Point BASE_RIM = { -55, 0, 0 };
const Point OUTSIDE = { -65, 0, 0 };

// A difference of up to 2 between neighbouring channels still counts as grey: (190, 192, 193)
// passes, while a lit pad, whose red leads by more than 80, does not.
bool grey(const QColor& c)
{
    return std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2;
}

class PadControllerObjectGuiTest : public GlTest {
protected:
    QColor frameAt(Point p)
    {
        scene().beginFrame();
        grid.drawObject();
        return scene().pixelAt(p.x, p.y, p.z);
    }
    void send(int status, int velocity)
    {
        // The id given to PadData picks the pad, so what is sent here lands on pad 0.
        PadData data(0);
        MidiEvent midi(status, 36, velocity, 0);
        PadEvent event(data, midi);
        grid.handlePadEvent(event);
    }

    PadControllerObject grid;
};

} // namespace

TEST_F(PadControllerObjectGuiTest, gridLandsWhereTheCameraShowsIt)
{
    scene().beginFrame();
    grid.drawObject();
    const QColor pad0 = scene().pixelAt(PAD_0.x, PAD_0.y, PAD_0.z);
    const QColor pad15 = scene().pixelAt(PAD_15.x, PAD_15.y, PAD_15.z);
    const QColor plate = scene().pixelAt(PLATE_GAP.x, PLATE_GAP.y, PLATE_GAP.z);
    const QColor rim = scene().pixelAt(BASE_RIM.x, BASE_RIM.y, BASE_RIM.z);
    for (const QColor& c : { pad0, pad15, plate, rim })
        EXPECT_TRUE(grey(c)) << c.name().toStdString();
    EXPECT_GT(pad0.red(), 180);
    EXPECT_GT(pad15.red(), 180);
    EXPECT_LT(plate.red(), 60);
    EXPECT_GT(rim.red(), 100);
    EXPECT_LT(rim.red(), pad0.red());
    EXPECT_EQ(scene().pixelAt(OUTSIDE.x, OUTSIDE.y, OUTSIDE.z), QColor(0, 0, 0));
    // 160 units of height fill the 600 rows: the base's top edge lies 57.5 units above the centre.
    EXPECT_NEAR(scene().toPixel(0, 57.5f, 0).y(), 300 - 57.5 * 600 / 160, 1);
}

TEST_F(PadControllerObjectGuiTest, hitShowsRedOnTheNextFrameAndReleaseFadesBackToIdle)
{
    const QColor idle = frameAt(PAD_0);
    send(0x90, 127);
    const QColor lit = frameAt(PAD_0);
    EXPECT_GT(lit.red(), lit.green() + 80) << lit.name().toStdString();
    EXPECT_EQ(lit.green(), lit.blue());
    EXPECT_TRUE(grey(frameAt(PAD_15)));

    send(0x80, 64);
    QColor shown = frameAt(PAD_0);
    EXPECT_NE(shown, idle);
    // The frame read above already counts, so a fade that reaches idle on its tenth draw ends with
    // 10. The bound of 20 only keeps a light that never settles from looping forever.
    int frames = 1;
    while (shown != idle && frames < 20) {
        shown = frameAt(PAD_0);
        ++frames;
    }
    EXPECT_EQ(shown, idle);
    EXPECT_LE(frames, 10);
    EXPECT_EQ(grid.pad(0).padObject.level(), 0.0f);
}

TEST_F(PadControllerObjectGuiTest, suggestionGlowsGreenAndHitOverridesIt)
{
    grid.pad(0).padObject.suggest(1.0f);
    const QColor glow = frameAt(PAD_0);
    EXPECT_GT(glow.green(), glow.red() + 80) << glow.name().toStdString();
    // A second frame of the very same colour shows that a suggestion neither pulses nor fades
    // while it lasts.
    EXPECT_EQ(frameAt(PAD_0), glow);
    send(0x90, 127);
    const QColor lit = frameAt(PAD_0);
    EXPECT_GT(lit.red(), lit.green() + 80) << lit.name().toStdString();
}
