#pragma once

#include "midi/PlayState.h"
#include "midi/VelocityCurve.h"

#include <QMenu>

#include <array>
#include <chrono>
#include <string>

class MidiRemapper;
class QAction;
class QActionGroup;
class QKeyEvent;
class Window;

// The "Play" menu and the keys of the play styles: the styles as radio items (S, Shift+S), the
// latch (K), the strum step, the arpeggio rate (9 and 0 move the style's time), gate and
// octaves, the tempo (7 and 8, by 10 with Shift) and tap tempo (Tab), and the velocity curve.
// It acts on the window's pad controller, says each change on the console ("Play style: Strum
// up", "Latch: on", "Tempo: 120 BPM") and in the status line, keeps the tempo and the velocity
// curve in the settings, and tells the window when a value the pad set file keeps changes. What
// the MIDI side changes by itself (a MIDI control, MIDI clock, the clock's end) shows the same
// way at the window's next tick (update()). [GUI] only.
class PlayMenu : public QMenu {
    Q_OBJECT

public:
    explicit PlayMenu(Window& window);

    // The menu's keys; true when the key was one of them (acted on, or a repeat it ignores).
    // repeat: the key is held (K and Tab act once a press).
    bool keyPressed(const QKeyEvent& event, bool repeat);
    // At start-up, once the pad controller and the settings are set: tempo and velocity curve as
    // the settings keep them, without a console line.
    void restore();
    // What plays now to the items, the status line and the console.
    void update();
    // A pad set was loaded with its play style: shown, without a console line, and the pad set is
    // as its file has it.
    void padSetLoaded();

    void style(PlaySettings::Style style);
    // The next style, or the one before, wrapping.
    void nextStyle(bool back);
    void latch(bool on);
    // 9 and 0: the style's time one notch shorter or longer.
    void shorter();
    void longer();
    void step(unsigned int milliseconds);
    void rate(PlaySettings::Rate rate);
    void gate(unsigned int percent);
    void octaves(unsigned int octaves);
    // The internal tempo by whole beats a minute (7 and 8), or set (hundredths).
    void tempoBy(int bpm);
    void tempo(unsigned int hundredths);
    // Tab: a tap now.
    void tap();
    void velocityCurve(VelocityCurve::Kind kind);

    QAction* styleAction(PlaySettings::Style style) const
    {
        return _styles[static_cast<unsigned int>(style)];
    }
    QAction* latchAction() const { return _latch; }
    QAction* tempoAction() const { return _tempo; }
    QAction* tapAction() const { return _tap; }

private:
    MidiRemapper* remapper() const;
    void settings(const PlaySettings& settings);
    // Shows now: items, status fields; unless quiet, the console lines and the pad set's change.
    void show(const PlayState& now, bool quiet);
    void askTempo();
    template <typename Value, typename Apply>
    QActionGroup* radioMenu(
        const QString& title, const std::vector<std::pair<QString, Value>>& items, Apply apply);

    Window& _window;
    PlayState _shown;
    VelocityCurve::Kind _curve;
    std::array<QAction*, PlaySettings::STYLE_COUNT> _styles {};
    QAction* _latch;
    QActionGroup* _steps;
    QActionGroup* _rates;
    QActionGroup* _gates;
    QActionGroup* _octaves;
    QActionGroup* _curves;
    QAction* _tempo;
    QAction* _tap;
};
