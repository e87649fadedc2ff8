/*
 * Rebuilds the whole menu from the watcher's current state each time it is about to open, so no
 * port entry has to be kept up to date in between. The window's own actions are remembered in a
 * list and added again after the ports.
 */
#include "app/MidiPortMenu.h"

#include "midi/MidiPortWatcher.h"

#include <QAction>
#include <QString>

MidiPortMenu::MidiPortMenu(QWidget* parent)
    : QMenu(tr("MIDI"), parent)
    , _watcher(nullptr)
{
    connect(this, &QMenu::aboutToShow, this, &MidiPortMenu::refresh);
}

void MidiPortMenu::addWindowAction(QAction* action)
{
    _windowActions.push_back(action);
    refresh();
}

void MidiPortMenu::removeWindowAction(QAction* action)
{
    _windowActions.removeAll(action);
    removeAction(action);
}

void MidiPortMenu::refresh()
{
    // clear() deletes the actions this menu owns, the port entries among them, but only detaches
    // the window's actions, which can therefore be added again below.
    clear();
    addSection(tr("Input"));
    addPorts(true);
    addSection(tr("Output"));
    addPorts(false);
    if (_windowActions.isEmpty())
        return;
    addSeparator();
    for (QAction* action : _windowActions)
        addAction(action);
}

void MidiPortMenu::addPorts(bool input)
{
    const std::vector<std::string> names
        = _watcher != nullptr ? _watcher->ports(input) : std::vector<std::string>();
    if (names.empty()) {
        addAction(tr("No port"))->setEnabled(false);
        return;
    }
    const std::string current = _watcher->current(input);
    for (const std::string& name : names) {
        QString text = QString::fromStdString(name);
        // Port names are shown as they are, with no mnemonic.
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = addAction(text);
        action->setCheckable(true);
        action->setChecked(name == current);
        action->setEnabled(!_watcher->wouldLoop(input, name));
        MidiPortWatcher* watcher = _watcher;
        // The name is captured by value because the list is local, and it is the real name,
        // without the doubled ampersands of the text.
        connect(action, &QAction::triggered, this,
            [watcher, input, name] { watcher->use(input, name); });
    }
}
