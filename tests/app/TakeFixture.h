#pragma once

// What the take tests share: a home of their own (music, cache and configuration folders), an
// engine with no MIDI system (the GUI thread runs the MIDI side, times are the monotonic clock's
// microseconds), pads labelled as a player labels them, and a take keeper whose takes part after
// a short silence, so that no test waits ten seconds.

#include "app/core/TakeKeeper.h"

#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace taketest {

// The silence between takes here, in seconds.
constexpr double SILENCE = 0.4;

// Before anything reads them: the folders under a temporary home, and no JACK server.
class Home {
public:
    Home()
    {
        for (const char* name : { "HOME", "XDG_MUSIC_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                 "JACK_DEFAULT_SERVER" }) {
            const char* value = std::getenv(name);
            _saved.push_back({ name, value ? value : "", value != nullptr });
        }
        ::setenv("HOME", path().toUtf8().constData(), 1);
        ::setenv("XDG_MUSIC_DIR", music().toUtf8().constData(), 1);
        ::setenv("XDG_CACHE_HOME", (path() + "/cache").toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (path() + "/config").toUtf8().constData(), 1);
        ::setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(::getpid())).c_str(), 1);
    }
    ~Home()
    {
        for (const Saved& s : _saved) {
            if (s.set)
                ::setenv(s.name, s.value.c_str(), 1);
            else
                ::unsetenv(s.name);
        }
    }
    QString path() const { return _dir.path(); }
    QString music() const { return _dir.path() + "/Songs"; }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    QTemporaryDir _dir;
    std::vector<Saved> _saved;
};

class TakeTest : public testing::Test {
protected:
    TakeTest()
        : padController(engine)
        , keeper(engine, padController.remapper(), SILENCE)
    {
        resetKeyState();
        const char* labels[] = { "I", "IV", "V 7", "vi" };
        for (unsigned int pad = 0; pad < 4; ++pad) {
            Chord chord = chordOf({ 1 + pad, 3 + pad, 5 + pad }, 4, labels[pad]);
            padController.remapper().setPadChord(pad, chord);
        }
        keeper.onMessage([this](const std::string& line) { messages.push_back(line); });
        keeper.onProblem([this](const QString& title, const QString& text) {
            problems.push_back((title + ": " + text).toStdString());
        });
    }
    ~TakeTest() override { resetKeyState(); }

    // A pad held for a while, as the keyboard plays it; the GUI drains what it played.
    void hit(unsigned int pad, int heldMs = 30)
    {
        padController.remapper().pushPad(pad, true, 100);
        padController.drainEvents();
        QThread::msleep(static_cast<unsigned long>(heldMs));
        padController.remapper().pushPad(pad, false, 100);
        padController.drainEvents();
    }
    // Longer than the silence between takes.
    static void pause() { QThread::msleep(static_cast<unsigned long>(SILENCE * 1000 + 150)); }

    Home home;
    MidiEngine engine;
    PadController padController;
    TakeKeeper keeper;
    std::vector<std::string> messages;
    std::vector<std::string> problems;
};

} // namespace taketest
