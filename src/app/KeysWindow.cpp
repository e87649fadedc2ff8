/*
 * Builds a dialog with one read-only, two-column table from a fixed list of key descriptions, and
 * a Close button below it. The list is text only: no key is bound here, so a change to what a key
 * does needs its row changed by hand as well. The constructor reads the list once and fills the
 * table; after that the window keeps no state of its own and reacts only to being closed.
 */
#include "app/KeysWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

// The list is a function-local static: it is built on the first call, and later calls return the
// same object, so the reference stays valid for callers that keep it. Its order is the order on
// screen, since the constructor uses the index in the list as the table row.
const std::vector<KeysWindow::Row>& KeysWindow::rows()
{
    // Each row holds two pointers to string literals, which live as long as the program, so
    // nothing has to be copied or freed. Neighbouring literals are joined by the compiler with
    // nothing between them: a text split over two source lines needs its space inside one of the
    // quotes, and a comma left out between the two columns would merge them into one string.
    static const std::vector<Row> table = {
        { "C V B N, D F G H, E R T Y, 3 4 5 6",
            "play pads 0-15 (bottom row first, as on the controller) while held, at velocity 100" },
        { "Control + a pad key", "empty that pad" },
        { "Delete", "empty every pad" },
        { "Control + Z, Control + Shift + Z",
            "undo, redo a pad edit (assign, empty, Delete, open, restore), 1000 steps back" },
        { "+ or =, - or _", "key up, key down (wrapping from B to C)" },
        { "[ and ]", "previous, next scale mode (all nine, wrapping from Minor(M) to Major)" },
        { "Space",
            "switch between edit mode (chord selector shown) and play mode (box plot shown, hits "
            "counted)" },
        { "Up, Down", "previous, next chord of the selector's column (wrapping)" },
        { "Left, Right", "previous, next column of the selector (wrapping; the row is kept)" },
        { "Return or Enter, held",
            "audition the selected chord on the synthesiser until released" },
        { "Control + Return",
            "assign the selected chord to the first empty pad (again on each auto-repeat)" },
        { "Insert",
            "assign the whole column to the empty pads, in pad order (what finds no empty pad is "
            "dropped)" },
        { "Comma, Period", "octave of the selector's chords down, up (1 to 7)" },
        { "U, Shift + U",
            "next, previous voicing of the selected chord (wrapping); a held audition follows" },
        { "O, Shift + O",
            "next, previous mode the selector borrows its chords from: the current mode, then the "
            "other eight in the order of [ and ], wrapping (see \"Scale modes and borrowed "
            "chords\")" },
        { "L", "voice leading on or off, for all pads (also \"Voice leading\" in the MIDI menu)" },
        { "M",
            "the next suggestion mode: Tonal, Statistical, Learned, Tonal again; the label below "
            "the grid names the mode" },
        { "P",
            "flatten the box plot's boxes, or extrude them by count again (while the plot is "
            "shown)" },
        { "Control + 0",
            "forget the statistics and what the Learned suggestions learned, also in the history "
            "file, after asking \"Forget statistics?\" (Return forgets, Escape keeps): the box "
            "plot goes dark, the counting suggestions start from nothing" },
        { "Pause",
            "all notes off: everything the program sounded goes off, held pads are forgotten, and "
            "every MIDI channel is told sustain off, all notes off and all sound off (also the "
            "MIDI menu's \"All notes off\")" },
        { "S, Shift + S",
            "next, previous play style (wrapping): Block, Strum up, Strum down, Strum alternate, "
            "Arp up, Arp down, Arp up-down (see \"Playing styles\")" },
        { "K", "latch on or off" },
        { "9, 0",
            "the style's time shorter, longer: a strum's step by 5 ms, an arpeggio's rate (1/8 to "
            "1/8T, and back)" },
        { "7, 8", "internal tempo down, up by 1 (Shift: by 10), 20 to 300" },
        { "Tab", "tap the tempo (the focus never moves)" },
        { "Z, held",
            "play the suggested chord: the pad that would glow strongest after the latest pad hit, "
            "until Z is let go (see \"Controls\")" },
        { "Page Down, Page Up",
            "the next, previous pad set of the folder of the one in use, in name order, wrapping "
            "(see \"Controls\")" },
        { "F2",
            "learn a control: press a command key or pick a command in the MIDI menu, then move "
            "the control (F2 again or Escape cancels)" },
        { "F3",
            "learn the pads: hit the 16 pads in order, the pad asked for outlined (Escape "
            "cancels)" },
        { "F1", "this table, in a window of its own (Help > Keys)" },
        { "mouse drag", "tilt and turn the pad grid" },
        { "double-click", "turn the pad grid back" },
        { "mouse over a pad",
            "the status line says what the pad holds, and that the number at its upper left is its "
            "octave" },
        { "File > Open... (Control+O)",
            "open a pad set file (asking \"Save changes?\" first when the pads have changed)" },
        { "File > Save... (Control+S)", "save the pad set (\".xml\" is added when missing)" },
        { "File > \"Save take as MIDI\u2026\" (Control+M)",
            "save the last take as a Standard MIDI File (see \"Takes\")" },
        { "File > \"Save all as MIDI\u2026\" (Control+Shift+M)",
            "save everything recorded this run as one file" },
        { "dragging the status line's take entry",
            "the last take as a file, dropped on a sequencer" },
        { "File > Quit... (Control+Q)",
            "quit (asking \"Save changes?\" first when the pads have changed; so does the window's "
            "close button)" },
        { "Edit > Undo, Edit > Redo", "as Control + Z, Control + Shift + Z" },
        { "MIDI menu",
            "the input and output ports present (click one to use it), \"All notes off\", \"Voice "
            "leading\", \"Instrument\", \"Output channel\", the controls' entries (see "
            "\"Controls\")" },
        { "Play menu",
            "the play styles, latch, strum step, arpeggio rate, gate and octaves, tempo (\"Tempo: "
            "120 BPM...\" asks for one) and tap tempo, the velocity curve" },
    };
    return table;
}

// The parent is handed to QDialog, which makes this a window of its own that stays with the parent
// and is destroyed with it. Showing it is left to the caller.
KeysWindow::KeysWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Keys"));
    // The row count comes from the list itself, so adding an entry there is enough to make the
    // table grow. QTableWidget counts in int, hence the casts from size_t here and in the loop.
    auto* table = new QTableWidget(static_cast<int>(rows().size()), 2, this);
    table->setHorizontalHeaderLabels({ tr("key"), tr("what it does") });
    table->verticalHeader()->hide();
    // Cells would otherwise open for typing on a double click, and the edit would change only this
    // window's copy of the text.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    for (std::size_t i = 0; i < rows().size(); ++i) {
        // tr() gets the text at run time and uses it as the lookup key; without a translation it
        // gives back the same text. The table takes ownership of each item set into it.
        table->setItem(static_cast<int>(i), 0, new QTableWidgetItem(tr(rows()[i].keys)));
        table->setItem(static_cast<int>(i), 1, new QTableWidgetItem(tr(rows()[i].what)));
    }
    // The key column is as wide as its longest entry and the description takes the rest, so the
    // descriptions are what wraps when the window is narrow.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The height of a wrapped row depends on its text and on its column's width, so this has to
    // follow both the filling and the choice of resize modes.
    table->resizeRowsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so pressing it emits rejected() and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // Only a starting size; the user can resize the window.
    resize(760, 560);
}
