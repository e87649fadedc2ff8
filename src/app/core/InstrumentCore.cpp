#include "app/core/InstrumentCore.h"

#include "app/core/CommandLine.h"
#include "app/core/Session.h"
#include "app/core/Settings.h"
#include "key/KeyState.h"
#include "music/scale/ModeFactory.h"
#include "util/ResourceLocator.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

// The core whose notes go off should the program end by exit().
InstrumentCore* s_exitCore = nullptr;

void quitAtExit()
{
    if (InstrumentCore* core = s_exitCore)
        core->quit();
}

// The ports are open before the watcher looks at them.
MidiEngine& initialized(MidiEngine& engine)
{
    engine.initialize();
    return engine;
}

} // namespace

InstrumentCore::InstrumentCore(const std::string& jackClient, bool history, bool keyboard)
    : _engine(jackClient, keyboard)
    , _ports(initialized(_engine))
    , _remapper(_engine)
    , _history(_statistics, history)
    , _quit(false)
{
    _remapper.initialize();
    _engine.addListener(&_remapper.listener());
    // After the remapper: listeners added later hear a new port once the pads are in place.
    _ports.addListener(&_remapper);
    // What was learned before, read before the MIDI side counts into it.
    _historyProblem = _history.load();
    // Counted on the MIDI side, which loses no hit; the listeners hear of it on this thread.
    _remapper.countInto(&_statistics);

    // The MIDI side only raises flags (the JACK server went away); this thread tells.
    QObject::connect(&_timer, &QTimer::timeout, [this] {
        _engine.reportStatus();
        _ports.poll();
        _remapper.drainEvents();
        for (const std::function<void()>& tick : _ticks)
            tick();
    });
    _timer.start(TICK_MS);

    s_exitCore = this;
    static const bool atExit = std::atexit(&quitAtExit) == 0;
    (void)atExit;
}

InstrumentCore::~InstrumentCore()
{
    quit();
}

void InstrumentCore::quit()
{
    if (_quit)
        return;
    _quit = true;
    if (s_exitCore == this)
        s_exitCore = nullptr;
    _timer.stop();
    _remapper.releaseAll();
    _engine.closeInput();
    // What listens to the pads (the scene's parts) may go before the core does.
    _remapper.quiet();
    // Once no hit can be counted any more.
    _history.save();
}

void InstrumentCore::openFirstPadSet(const CommandLine& line, Settings& settings, Session* session,
    const std::function<bool(const QString& file, std::string& failure)>& open)
{
    const QString starter = QString::fromStdString(ResourceLocator::path(STARTER_PAD_SET));
    std::string failure;
    if (session) {
        const QString file = session->padSetFile();
        if (QFileInfo::exists(file)) {
            if (open(file, failure))
                return;
            session->problem(file, failure, true);
        }
        open(starter, failure);
        return;
    }
    if (!line.padSet().isEmpty() && open(line.padSet(), failure)) {
        settings.lastPadSet(QFileInfo(line.padSet()).absoluteFilePath());
        return;
    }
    if (line.empty())
        return;
    const QString last = settings.lastPadSet();
    if ((last.isEmpty() || !open(last, failure)) && line.starter())
        open(starter, failure);
}

void InstrumentCore::restoreKey(const Settings& settings)
{
    KeyState* keyState = KeyState::INSTANCE();
    const int key = settings.key();
    if (key >= 0 && key < 12 && key != keyState->key())
        keyState->key(key);
    // Any mode the factory cycles through; an unknown one leaves the mode as it is.
    const ScaleModeName start = keyState->mode()->name();
    ScaleModeName mode = start;
    do {
        if (static_cast<int>(mode) == settings.mode()) {
            if (mode != start)
                keyState->mode(mode);
            break;
        }
        mode = ModeFactory::nextMode(mode);
    } while (mode != start);
}
