#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;

// Quitting by signal is quitting: SIGINT, SIGTERM and SIGHUP are blocked in every thread from the
// top of main() on and read from a signalfd on the GUI thread, so the program ends through its
// normal quit path (every note off, what it learned saved, exit code 0), during the start-up
// stages too. After the first one their default action is back: a second ends the program at
// once. Nothing runs in a signal handler. [GUI] only.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    // At the top of main(), before any thread starts: the threads started later inherit the mask.
    static void block();

    // After the application object: watches for them. One per process.
    QuitSignals();
    ~QuitSignals() override;

    // A quitting signal has come (the number of the first; 0 for none). Read it between start-up
    // stages; afterwards onQuit() is told.
    int received() const { return _received; }
    // What to do when one comes while the program runs: close the window.
    void onQuit(std::function<void()> quit) { _quit = std::move(quit); }

private:
    void read();

    int _fd;
    QSocketNotifier* _notifier;
    int _received;
    std::function<void()> _quit;
};
