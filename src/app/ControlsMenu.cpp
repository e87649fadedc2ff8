/*
 * Builds the control entries once and adds them to the MIDI menu, each action calling straight
 * into Controls. The bindings and the sustain state stay in Controls; fillControls() copies them
 * into the menu when it opens, so changes made elsewhere show up then. The destructor takes the
 * entries out of the MIDI menu before they are destroyed.
 */
#include "app/ControlsMenu.h"

#include "app/Controls.h"
#include "app/MidiPortMenu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

ControlsMenu::ControlsMenu(Controls& controls, MidiPortMenu& menu, QWidget* window)
    : QObject(window)
    , _controls(controls)
    , _menu(menu)
    , _window(window)
{
    // The keys are the window's (keyPressEvent), named after a tab: no shortcut takes them.
    _learn = new QAction(tr("Learn a control…\tF2"), this);
    _learn->setStatusTip(tr("Press a command key or pick a command, then move a control"));
    connect(_learn, &QAction::triggered, this, [this] { _controls.startLearning(); });

    _commands = new QMenu(tr("Learn a control"), window);
    for (ControlCommand command : Controls::offered()) {
        QAction* action = _commands->addAction(QString::fromUtf8(controlCommandInfo(command).name));
        // The command is captured by value, because the loop variable is gone when the action
        // fires.
        connect(action, &QAction::triggered, this, [this, command] { _controls.choose(command); });
    }

    _bound = new QMenu(tr("Controls"), window);
    connect(_bound, &QMenu::aboutToShow, this, &ControlsMenu::fillControls);

    _forget = new QAction(tr("Forget controls"), this);
    connect(_forget, &QAction::triggered, this, [this] {
        // Asks nothing when there is nothing to forget, even if the entry was enabled at the last
        // fill.
        if (_controls.bindings().empty())
            return;
        if (QMessageBox::question(_window, tr("Forget controls"),
                tr("Forget every control bound to a command?"), QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No)
            == QMessageBox::Yes)
            _controls.forgetAll();
    });

    _learnPads = new QAction(tr("Learn the pads\tF3"), this);
    _learnPads->setStatusTip(tr("Hit the 16 pads in order: they play from those notes"));
    connect(_learnPads, &QAction::triggered, this, [this] { _controls.learnPads(); });

    _sustain = new QAction(tr("Sustain holds chords"), this);
    _sustain->setCheckable(true);
    _sustain->setChecked(_controls.sustain());
    _sustain->setStatusTip(tr("The sustain pedal (CC 64) holds the pads' chords"));
    // Uses triggered, not toggled: setChecked() in fillControls() does not emit triggered, so
    // refreshing the tick never calls back into sustain().
    connect(_sustain, &QAction::triggered, this, [this](bool on) { _controls.sustain(on); });

    // Forget is offered only with something to forget, whenever the MIDI menu opens.
    connect(&_menu, &QMenu::aboutToShow, this, &ControlsMenu::fillControls);
    _entries
        = { _learn, _commands->menuAction(), _bound->menuAction(), _forget, _learnPads, _sustain };
    for (QAction* action : _entries)
        _menu.addWindowAction(action);
    // Sets the entries' first state, before any menu has been opened.
    fillControls();
}

ControlsMenu::~ControlsMenu()
{
    for (QAction* action : _entries)
        _menu.removeWindowAction(action);
    // These two menus have the window as parent, so they would outlive this object unless deleted
    // here; the plain actions are its children and go with it.
    delete _commands;
    delete _bound;
}

void ControlsMenu::fillControls()
{
    // Clearing also deletes the old rows, which the menu owns, and their connections with them.
    _bound->clear();
    _sustain->setChecked(_controls.sustain());
    _forget->setEnabled(!_controls.bindings().empty());
    if (_controls.bindings().empty()) {
        // A disabled row keeps the empty list from opening as a blank menu.
        _bound->addAction(tr("No control"))->setEnabled(false);
        return;
    }
    for (const ControlBinding& binding : _controls.bindings()) {
        const QString text = QString::fromStdString(binding.sourceText()) + QStringLiteral(": ")
            + QString::fromUtf8(controlCommandInfo(binding.command).name);
        QAction* action = _bound->addAction(text);
        action->setStatusTip(tr("Click to forget this control"));
        // The action keeps its own copy of the source: the binding is a reference into the
        // keeper's list, which can change before the click.
        const ControlSource source = binding.source;
        connect(action, &QAction::triggered, this, [this, source] { _controls.forget(source); });
    }
}
