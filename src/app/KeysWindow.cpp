#include "app/KeysWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

const std::vector<KeysWindow::Row>& KeysWindow::rows()
{
    static const std::vector<Row> table = {
        { "C V B N, D F G H, E R T Y, 3 4 5 6",
            "play pads 0-15 (bottom row first, as on the controller) while held, at velocity 100" },
        { "Control + a pad key", "empty that pad" },
        { "Delete", "empty every pad" },
        { "Control + Z, Control + Shift + Z", "undo, redo the last pad edit" },
        { "+ or =, - or _", "key up, key down (wrapping from B to C)" },
        { "[ and ]", "previous, next scale mode" },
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
        { "L", "voice leading on or off, for all pads (also \"Voice leading\" in the MIDI menu)" },
        { "M", "the next suggestion mode: Tonal, Statistical, Learned, Tonal again" },
        { "P", "flatten the box plot's boxes, or extrude them by count again (in play mode)" },
        { "Control + 0",
            "forget the statistics and what the Learned suggestions learned, also in the history "
            "file (asks first)" },
        { "Pause",
            "all notes off: everything the program sounded, and every note on every MIDI channel" },
        { "F1", "this table (Help > Keys)" },
        { "Control + O, Control + S, Control + Q", "open, save a pad set; quit" },
        { "mouse drag, double-click", "tilt and turn the pad grid; turn it back" },
    };
    return table;
}

KeysWindow::KeysWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Keys"));
    auto* table = new QTableWidget(static_cast<int>(rows().size()), 2, this);
    table->setHorizontalHeaderLabels({ tr("key"), tr("what it does") });
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    for (std::size_t i = 0; i < rows().size(); ++i) {
        table->setItem(static_cast<int>(i), 0, new QTableWidgetItem(tr(rows()[i].keys)));
        table->setItem(static_cast<int>(i), 1, new QTableWidgetItem(tr(rows()[i].what)));
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->resizeRowsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(760, 560);
}
