#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QAction;
class Settings;
class TakeKeeper;
class Window;

// The window's side of the takes: the File menu's "Save take as MIDI…" (Control+M) and "Save all
// as MIDI…" (Control+Shift+M) with their dialogs, and the status line's take entry, which a drag
// takes out of the window as a file. The dialogs start in the folder a MIDI file was saved to
// last (their own, apart from the pad set dialogs), else in the music folder, with the name of
// the take; ".mid" is added when missing. Every entry does nothing without a TakeKeeper. [GUI]
class TakeActions : public QObject {
public:
    explicit TakeActions(Window& window);

    QAction* saveTakeAction() const { return _saveTake; }
    QAction* saveAllAction() const { return _saveAll; }
    // What the entries save through, and what tells the status line; null: nothing.
    void keeper(TakeKeeper* keeper);
    TakeKeeper* keeper() const { return _keeper; }
    // Where the last folder is kept; null: nowhere.
    void settings(Settings* settings) { _settings = settings; }

    // A dialog, then the last take, or everything recorded this run, to the file chosen. With
    // nothing recorded no dialog opens: the status line says "No take to save".
    void saveAs(bool all);
    // The folder a dialog starts in.
    QString startFolder() const;
    static QString withMidSuffix(const QString& name);

    // Where the take entry shows in the window, in the window's coordinates; empty while the
    // status line shows none.
    QRect entryRect() const;
    // The last take written to the drag folder and dragged, as a file (text/uri-list) and as its
    // bytes (audio/midi). Returns once the drop is over.
    void drag();

private:
    Window& _window;
    TakeKeeper* _keeper;
    Settings* _settings;
    QAction* _saveTake;
    QAction* _saveAll;
};
