#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <set>

class QSocketNotifier;

// Quitting by signal is quitting: SIGINT, SIGTERM and SIGHUP are blocked in every thread from the
// top of main() on and read from a signalfd on the GUI thread, so the program ends through its
// normal quit path (every note off, what it learned saved, exit code 0), during the start-up
// stages too. After the first one their default action is back: a second ends the program at
// once. SIGUSR1 is a command signal (it saves the last take): blocked and read the same way, each
// one runs its action on the GUI thread, never its default action (which would end the program);
// one that comes before its action is set runs when it is. Nothing runs in a signal handler.
// [GUI] only.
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
    // What a command signal (SIGUSR1) does from now on; null: nothing, and the next one waits.
    void onCommand(int signal, std::function<void()> action);

private:
    void read();
    void command(int signal);

    int _fd;
    QSocketNotifier* _notifier;
    int _received;
    std::function<void()> _quit;
    std::map<int, std::function<void()>> _commands;
    // Command signals that came while they had no action.
    std::set<int> _waiting;
};
