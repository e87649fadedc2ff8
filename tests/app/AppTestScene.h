#pragma once

// The program's scene, built and wired as start-up stages 3 to 9 build it (Startup::run), for
// GUI tests of the real window: window, pads and grid, chord selector, key label, statistics and
// box plot, suggestor and suggestion-mode label, ending in edit mode. Unlike start-up it adds no
// key state listeners: the key state singleton outlives every test's scene.

#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "app/Window.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/gfx/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <QImage>
#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace apptest {

// The window as the X server shows it once the scene is at rest: nothing left to draw and two
// ticks gone by without a frame.
inline QImage grabAtRest(Window& window)
{
    GLWidget& view = window.glWidget();
    unsigned long frames = view.frameCount();
    unsigned long ticks = view.tickCount();
    const bool rest = waitUntil(
        [&] {
            if (view.needsFrame() || view.frameCount() != frames) {
                frames = view.frameCount();
                ticks = view.tickCount();
                return false;
            }
            return view.tickCount() >= ticks + 2;
        },
        10000);
    EXPECT_TRUE(rest) << "the scene never came to rest";
    return window.screen()->grabWindow(window.winId()).toImage();
}

struct AppScene {
    AppScene()
        : pads(engine)
        , selector(engine, pads.remapper())
        , plot(statistics)
        , suggestor(pads.remapper(), pads.padControllerObject(), selector, statistics)
        , suggestLabel(suggestText, "fonts/FreeSans.ttf")
    {
        window.resize(window.sizeHint());
        window.glWidget().addGfxObject(&pads.padControllerObject());
        window.padController(&pads);
        selector.translate(80.0f, 0.0f, 0.0f);
        window.glWidget().addGfxObject(&selector);
        window.chordSelector(&selector);
        keyLabel.translate(-55.0f, 65.0f, 0.0f);
        window.glWidget().addGfxObject(&keyLabel);
        keyLabel.updateText();
        pads.remapper().countInto(&statistics);
        plot.translate(-95.0f, -40.0f, 0.0f);
        window.boxPlot(&plot);
        window.glWidget().addGfxObject(&plot);
        pads.remapper().addPadEventListener(&suggestor);
        window.suggestor(&suggestor);
        suggestLabel.setFontSize(7);
        suggestLabel.translate(-55.0f, -70.0f, 0.0f);
        window.glWidget().addGfxObject(&suggestLabel);
        window.suggestLabel(&suggestLabel);
        window.setPlayMode(false);
    }

    MidiEngine engine;
    Window window;
    PadController pads;
    ChordSelector selector;
    KeyStateLabel keyLabel;
    PadStatistics statistics;
    PadStatBoxPlot plot;
    ChordSuggestor suggestor;
    std::string suggestText = "Suggest Mode: Tonal";
    GfxFtStringObject suggestLabel;
};

// A key as a test presses it on the window.
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
};

// The program's scene on an engine that opens no port and records its sends, with the notes
// they leave sounding on channel 1; keys pressed on its window. Starts and ends in C major.
class KeysOnScene : public ::testing::Test {
protected:
    using Bytes = std::vector<unsigned char>;

    void SetUp() override
    {
        resetKeyState();
        app.engine.sendHook([this](const MidiEvent& event) {
            const Bytes& m = event.message();
            sent.push_back(m);
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0)
                ++sounding[m[1]];
            else if (m.size() == 3 && ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90))
                sounding[m[1]] = std::max(0, sounding[m[1]] - 1);
        });
    }
    void TearDown() override { resetKeyState(); }

    void press(Key k)
    {
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, QString(), k.autoRepeat);
        QCoreApplication::sendEvent(&app.window, &event);
    }
    void release(Key k)
    {
        QKeyEvent event(QEvent::KeyRelease, k.key, k.modifiers, QString(), k.autoRepeat);
        QCoreApplication::sendEvent(&app.window, &event);
    }
    std::vector<int> soundingNotes() const
    {
        std::vector<int> notes;
        for (int n = 0; n < 128; ++n)
            if (sounding[n] > 0)
                notes.push_back(n);
        return notes;
    }

    // Before the scene: the engine reports the sends of the scene's shutdown too.
    std::vector<Bytes> sent;
    std::array<int, 128> sounding {};
    AppScene app;
};

} // namespace apptest
