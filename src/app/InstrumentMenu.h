#pragma once

#include <QMenu>

#include <functional>

class QActionGroup;

// The "Instrument" menu: the 128 General MIDI programs by name, in their 16 families of eight,
// each numbered as synthesisers number them (1 to 128). One is checked: the program picked last,
// or none before the first pick. GUI thread only.
class InstrumentMenu : public QMenu {
    Q_OBJECT

public:
    static const int PROGRAMS = 128;

    explicit InstrumentMenu(QWidget* parent);

    // The General MIDI name of program 0 to 127.
    static const char* programName(int program);
    // The program checked (0 to 127), -1 for none.
    void program(int program);
    int program() const;
    // Told the program (0 to 127) the player picks.
    void onPick(std::function<void(int)> picked) { _picked = std::move(picked); }
    // The action of a program, for tests.
    QAction* programAction(int program) const;

private:
    QActionGroup* _group;
    QList<QAction*> _actions;
    std::function<void(int)> _picked;
};
