#pragma once

// The program's scene, built and wired as start-up stages 3 to 9 build it (Startup::run), for
// GUI tests of the real window: window, pads and grid, chord selector, key label, statistics and
// box plot, suggestor and suggestion-mode label, ending in edit mode. Unlike start-up it adds no
// key state listeners: the key state singleton outlives every test's scene.

#include "app/Window.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "key/KeyStateListener.h"
#include "key/gfx/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <string>

namespace apptest {

// The key state keeps its listeners for ever: one forwarder for the process, pointed at the
// test's pad controller while it lives.
struct KeyForwarder : KeyStateListener {
    PadController* target = nullptr;
    void handleKeyStateChanged() override
    {
        if (target)
            target->handleKeyStateChanged();
    }
};
inline KeyForwarder& forwarder()
{
    static KeyForwarder* instance = [] {
        auto* f = new KeyForwarder;
        KeyState::INSTANCE()->addListener(f);
        return f;
    }();
    return *instance;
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

} // namespace apptest
