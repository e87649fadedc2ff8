#pragma once

#include "app/PadLearner.h"
#include "app/SuggestedChord.h"
#include "app/core/ControlKeeper.h"

#include <string>

class PadController;
class QKeyEvent;
class Window;

// MIDI control in the window: the controls kept as every program keeps them (ControlKeeper),
// their commands run by the window; learning a control from a command's key (F2) or the menu,
// learning the pads' notes (F3) with the pad asked for outlined, and the suggested chord the
// suggestor ranks. [GUI]: every frame drains the notices too.
class Controls : private ControlHost, public ControlKeeper {
public:
    Controls(Window& window, PadController& pads, bool on,
        std::string path = ControlsFile::defaultPath());
    // Lets go of the window's menu.
    ~Controls() override;

    // The suggestor that ranks the suggested chord.
    void suggestor(ChordSuggestor* suggestor) { _suggested.suggestor(suggestor); }
    PadLearner& padLearner() { return _padLearner; }
    void learnPads();
    // F2, F3 and Escape, and a command key while a command is being chosen: true when taken.
    bool keyPressed(QKeyEvent* event);

    SuggestedChord& suggestedChord() { return _suggested; }
    // Each frame, after the pad events: the notices, the pads' notes, the suggested chord.
    void frame();

private:
    void runCommand(ControlCommand command, unsigned int value, bool done) override;
    void learnStatus(const std::string& text) override;
    void statusMessage(const std::string& text) override;
    void learningChanged() override;
    void padNote(unsigned int note) override;
    void suggestionAsked() override;

    Window& _window;
    PadController& _pads;
    PadLearner _padLearner;
    SuggestedChord _suggested;
};
