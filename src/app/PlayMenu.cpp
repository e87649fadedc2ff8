/*
 * Lets the player change style, timing, tempo, latch and velocity curve by menu or key, and keeps
 * the menu, the status line and the stored settings in step with the pads. Most changes take one
 * path: a setter sends the new value to the remapper's play state, update() reads the state back,
 * and show() displays it and compares it with _shown, the last state displayed. The setters build
 * on _shown, so it has to be current. The velocity curve goes its own way, through _curve. Without
 * a pad controller the setters do nothing.
 */
#include "app/PlayMenu.h"

#include "app/Window.h"
#include "app/core/Settings.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QKeyEvent>

#include <cstdio>
#include <iostream>

namespace {

using Style = PlaySettings::Style;
using Rate = PlaySettings::Rate;

// A steady clock does not jump when the system time is set, which would spoil the gap between two
// taps. Its zero point is arbitrary, so only differences between results mean anything.
double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Checks the group's item whose value is value (none where no item has it).
void check(QActionGroup* group, int value)
{
    for (QAction* action : group->actions())
        action->setChecked(action->data().toInt() == value);
}

} // namespace

PlayMenu::PlayMenu(Window& window)
    : QMenu(tr("&Play"), &window)
    , _window(window)
    , _curve(VelocityCurve::Kind::LINEAR)
{
    auto* styles = new QActionGroup(this);
    for (unsigned int i = 0; i < PlaySettings::STYLE_COUNT; ++i) {
        const Style style = static_cast<Style>(i);
        QAction* action = addAction(QString::fromUtf8(PlaySettings::label(style)));
        action->setCheckable(true);
        action->setActionGroup(styles);
        // triggered comes from the user's choice and not from setChecked(), so show() can tick
        // items without setting off these handlers again.
        connect(action, &QAction::triggered, this, [this, style] { this->style(style); });
        _styles[i] = action;
    }
    // Text after a tab appears in the menu's shortcut column. It is only a label here, as no
    // shortcut is set on the action; the keys themselves arrive through keyPressed().
    _styles[0]->setText(_styles[0]->text() + tr("\tS, Shift+S"));
    addSeparator();
    _latch = addAction(tr("Latch\tK"));
    _latch->setCheckable(true);
    connect(_latch, &QAction::triggered, this, [this](bool on) { latch(on); });
    addSeparator();

    std::vector<std::pair<QString, unsigned int>> steps;
    for (unsigned int ms = 0; ms <= PlaySettings::MAX_STEP; ms += PlaySettings::STEP_UNIT)
        steps.push_back({ tr("%1 ms").arg(ms), ms });
    _steps = radioMenu(tr("Strum step"), steps, [this](unsigned int ms) { step(ms); });
    std::vector<std::pair<QString, Rate>> rates;
    for (unsigned int i = 0; i < PlaySettings::RATE_COUNT; ++i)
        rates.push_back({ QString::fromUtf8(PlaySettings::fileValue(static_cast<Rate>(i))),
            static_cast<Rate>(i) });
    _rates = radioMenu(tr("Arpeggio rate\t9, 0"), rates, [this](Rate r) { rate(r); });
    std::vector<std::pair<QString, unsigned int>> gates;
    for (unsigned int percent = PlaySettings::MIN_GATE; percent <= PlaySettings::MAX_GATE;
         percent += 10)
        gates.push_back({ tr("%1 %").arg(percent), percent });
    _gates = radioMenu(tr("Arpeggio gate"), gates, [this](unsigned int g) { gate(g); });
    std::vector<std::pair<QString, unsigned int>> octaveItems;
    for (unsigned int n = 1; n <= PlaySettings::MAX_OCTAVES; ++n)
        octaveItems.push_back({ QString::number(n), n });
    _octaves
        = radioMenu(tr("Arpeggio octaves"), octaveItems, [this](unsigned int n) { octaves(n); });
    addSeparator();

    // Created without text, since show() writes the tempo into it, first at the end of this
    // constructor.
    _tempo = addAction(QString());
    connect(_tempo, &QAction::triggered, this, &PlayMenu::askTempo);
    QAction* slower = addAction(tr("Slower\t7, Shift+7"));
    connect(slower, &QAction::triggered, this, [this] { tempoBy(-1); });
    QAction* faster = addAction(tr("Faster\t8, Shift+8"));
    connect(faster, &QAction::triggered, this, [this] { tempoBy(1); });
    _tap = addAction(tr("Tap tempo\tTab"));
    connect(_tap, &QAction::triggered, this, &PlayMenu::tap);
    addSeparator();

    std::vector<std::pair<QString, VelocityCurve::Kind>> curves;
    for (unsigned int i = 0; i < VelocityCurve::KIND_COUNT; ++i) {
        const auto kind = static_cast<VelocityCurve::Kind>(i);
        curves.push_back({ QString::fromUtf8(VelocityCurve::label(kind)), kind });
    }
    _curves = radioMenu(
        tr("Velocity curve"), curves, [this](VelocityCurve::Kind kind) { velocityCurve(kind); });
    // Passing _shown itself means old and new state are equal, so this fills in the ticks and
    // status fields without writing to the settings. It calls the window's statusField() and
    // settings(), which must already work when the menu is built.
    show(_shown, true);
}

template <typename Value, typename Apply>
QActionGroup* PlayMenu::radioMenu(
    const QString& title, const std::vector<std::pair<QString, Value>>& items, Apply apply)
{
    // Each item carries its value twice: as an int in its data, which check() compares to find the
    // item to tick, and in its own type in the lambda, which hands it to apply. A value therefore
    // has to survive the cast to int.
    QMenu* menu = addMenu(title);
    auto* group = new QActionGroup(menu);
    for (const auto& [text, value] : items) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(static_cast<int>(value));
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [apply, value] { apply(value); });
    }
    return group;
}

MidiRemapper* PlayMenu::remapper() const
{
    return _window.padController() ? &_window.padController()->remapper() : nullptr;
}

// True means that the key was used up here, even when a repeat of K or Tab did nothing; false
// leaves it to the caller.
bool PlayMenu::keyPressed(const QKeyEvent& event, bool repeat)
{
    // Leaves combinations such as Control+S, Control+0 and Control+Z to others; without this test
    // Control+S would also change the play style.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // A repeat can be reported by the caller or by Qt. Only latch and tap heed it: a held K would
    // flip on and off, and a held Tab would count as a row of taps. The other keys step on while
    // held.
    const bool again = repeat || event.isAutoRepeat();
    switch (event.key()) {
    case Qt::Key_S:
        nextStyle(shift);
        return true;
    case Qt::Key_K:
        if (!again)
            latch(!_shown.latch);
        return true;
    case Qt::Key_Tab:
        if (!again)
            tap();
        return true;
    case Qt::Key_7:
    case Qt::Key_8:
        // Key 8 with Shift gives 1 * 10, so 10 BPM up; key 7 alone gives -1 * 1, so 1 BPM down.
        tempoBy((event.key() == Qt::Key_8 ? 1 : -1) * (shift ? 10 : 1));
        return true;
    // Shift with 7 and 8 on a US layout.
    case Qt::Key_Ampersand:
    case Qt::Key_Asterisk:
        tempoBy(event.key() == Qt::Key_Asterisk ? 10 : -10);
        return true;
    case Qt::Key_9:
        shorter();
        return true;
    case Qt::Key_0:
        longer();
        return true;
    default:
        return false;
    }
}

// Applies the stored tempo, latch and curve to the pads. The state is read back only after all
// three are in place, and shown quietly, so that starting up neither prints changes nor marks the
// pad set as changed.
void PlayMenu::restore()
{
    MidiRemapper* pads = remapper();
    Settings* kept = _window.settings();
    if (!pads || !kept)
        return;
    pads->play().tempo(kept->tempo());
    if (kept->latch())
        pads->play().latch(true);
    _curve = kept->velocityCurve();
    pads->play().velocityCurve(_curve);
    show(pads->play().state(), true);
}

// Hides QWidget::update(): called on a PlayMenu, this refreshes the displayed state and does not
// ask for a repaint. Differences from _shown count as changes, and are printed and stored.
void PlayMenu::update()
{
    if (MidiRemapper* pads = remapper())
        show(pads->play().state(), false);
}

// Quiet, because values that come from a pad set just loaded are not edits and must not mark it as
// changed.
void PlayMenu::padSetLoaded()
{
    if (MidiRemapper* pads = remapper())
        show(pads->play().state(), true);
}

void PlayMenu::settings(const PlaySettings& settings)
{
    if (MidiRemapper* pads = remapper()) {
        pads->play().settings(settings);
        update();
    }
}

void PlayMenu::style(Style style)
{
    // Starts from a copy of what is shown and replaces one field, as the other single-value
    // setters do, because settings() sends the whole set at once.
    PlaySettings next = _shown.settings;
    next.style = style;
    settings(next);
}

void PlayMenu::nextStyle(bool back)
{
    style(back ? PlaySettings::previous(_shown.settings.style)
               : PlaySettings::next(_shown.settings.style));
}

void PlayMenu::latch(bool on)
{
    if (MidiRemapper* pads = remapper()) {
        pads->play().latch(on);
        // Reads the state back instead of trusting the click, so the tick shows what the pads
        // really hold.
        update();
    }
}

void PlayMenu::shorter()
{
    settings(_shown.settings.shorterTime());
}

void PlayMenu::longer()
{
    settings(_shown.settings.longerTime());
}

void PlayMenu::step(unsigned int milliseconds)
{
    PlaySettings next = _shown.settings;
    next.step = milliseconds;
    settings(next);
}

void PlayMenu::rate(Rate rate)
{
    PlaySettings next = _shown.settings;
    next.rate = rate;
    settings(next);
}

void PlayMenu::gate(unsigned int percent)
{
    PlaySettings next = _shown.settings;
    next.gate = percent;
    settings(next);
}

void PlayMenu::octaves(unsigned int octaves)
{
    PlaySettings next = _shown.settings;
    next.octaves = octaves;
    settings(next);
}

void PlayMenu::tempoBy(int bpm)
{
    // Tempo is kept in hundredths of a BPM: 12000 is 120 BPM, and a bpm of -10 makes it 11000. The
    // sum is done in int because a negative result, cast straight to unsigned, would become a huge
    // tempo; it is raised to 0 first.
    const int hundredths = static_cast<int>(_shown.internalTempo) + 100 * bpm;
    tempo(static_cast<unsigned int>(std::max(hundredths, 0)));
}

void PlayMenu::tempo(unsigned int hundredths)
{
    if (MidiRemapper* pads = remapper()) {
        pads->play().tempo(hundredths);
        update();
    }
}

void PlayMenu::tap()
{
    // Not every tap has to yield a tempo; the display is refreshed only when tapTempo() returns
    // true.
    if (MidiRemapper* pads = remapper(); pads && pads->play().tapTempo(seconds()))
        update();
}

void PlayMenu::askTempo()
{
    bool ok = false;
    // The dialog works in BPM with one decimal, so 12050 is offered as 120.5. Cancelling leaves ok
    // false and the tempo as it was.
    const double bpm = QInputDialog::getDouble(&_window, tr("Tempo"),
        tr("Beats a minute, 20 to 300:"), _shown.internalTempo / 100.0,
        PlayState::MIN_TEMPO / 100.0, PlayState::MAX_TEMPO / 100.0, 1, &ok);
    if (ok)
        tempo(PlayState::clampTempo(bpm));
}

void PlayMenu::velocityCurve(VelocityCurve::Kind kind)
{
    MidiRemapper* pads = remapper();
    if (!pads)
        return;
    // show() takes the curve from _curve and does not compare it with an earlier one, so storing,
    // ticking and printing are done here. The pad set is not marked as changed.
    _curve = kind;
    pads->play().velocityCurve(kind);
    if (Settings* kept = _window.settings())
        kept->velocityCurve(kind);
    check(_curves, static_cast<int>(kind));
    std::cout << "Velocity curve: " << VelocityCurve::name(kind) << std::endl;
}

void PlayMenu::show(const PlayState& now, bool quiet)
{
    // The copy has to be taken before _shown is overwritten; now may even be a reference to
    // _shown, as in the constructor's call.
    const PlayState was = _shown;
    _shown = now;
    const PlaySettings& play = now.settings;
    // The style items carry no data for check(); they are found by index, and their exclusive
    // group unticks the previous one.
    _styles[static_cast<unsigned int>(play.style)]->setChecked(true);
    _latch->setChecked(now.latch);
    check(_steps, static_cast<int>(play.step));
    check(_rates, static_cast<int>(play.rate));
    check(_gates, static_cast<int>(play.gate));
    check(_octaves, static_cast<int>(play.octaves));
    check(_curves, static_cast<int>(_curve));
    _tempo->setText(tr("Tempo: %1 BPM...")
                        .arg(QString::fromStdString(PlayState::tempoText(now.internalTempo))));
    _window.statusField(StatusLine::STYLE, PlayState::styleField(now));
    _window.statusField(StatusLine::LATCH, now.latch ? "Latch" : "");
    _window.statusField(StatusLine::TEMPO, PlayState::tempoField(now));
    // Tempo and latch are stored even on a quiet call, but only when they differ from what was
    // shown before.
    if (Settings* kept = _window.settings()) {
        if (now.internalTempo != was.internalTempo)
            kept->tempo(now.internalTempo);
        if (now.latch != was.latch)
            kept->latch(now.latch);
    }
    if (quiet)
        return;
    // Only differences within PlaySettings reach padSetChanged() at the end. Latch, clock and
    // internal tempo are fields of PlayState outside it, so changing them prints a line but leaves
    // the pad set unmarked.
    const PlaySettings& before = was.settings;
    if (play.style != before.style)
        std::cout << "Play style: " << PlaySettings::label(play.style) << std::endl;
    if (play.step != before.step)
        std::cout << "Strum step: " << play.step << " ms" << std::endl;
    if (play.rate != before.rate)
        std::cout << "Arpeggio rate: " << PlaySettings::fileValue(play.rate) << std::endl;
    if (play.gate != before.gate)
        std::cout << "Arpeggio gate: " << play.gate << " %" << std::endl;
    if (play.octaves != before.octaves)
        std::cout << "Arpeggio octaves: " << play.octaves << std::endl;
    if (now.latch != was.latch)
        std::cout << (now.latch ? "Latch: on" : "Latch: off") << std::endl;
    if (now.clock && !was.clock)
        std::cout << "Tempo: following MIDI clock" << std::endl;
    // Also printed when the MIDI clock stops being followed, even if the internal tempo is the
    // same as before, since that tempo now applies again.
    if (now.internalTempo != was.internalTempo || (!now.clock && was.clock))
        std::cout << "Tempo: " << PlayState::tempoText(now.internalTempo) << " BPM" << std::endl;
    // The pad set's own values: its file keeps them.
    if (play != before)
        _window.padSetChanged();
}
