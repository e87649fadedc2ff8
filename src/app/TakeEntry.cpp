/*
 * Shows a line of text that can be dragged out of the window: a left press arms it, and the first
 * move past the drag distance runs the callback.
 */
#include "app/TakeEntry.h"

#include <QApplication>
#include <QMouseEvent>

TakeEntry::TakeEntry(QWidget* parent)
    : QLabel(parent)
    , _pressed(false)
{
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr("Drag the take out of the window: a MIDI file"));
    hide();
}

void TakeEntry::entry(const QString& text)
{
    setText(text);
    setVisible(!text.isEmpty());
}

void TakeEntry::mousePressEvent(QMouseEvent* event)
{
    _pressed = event->button() == Qt::LeftButton;
    _pressedAt = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void TakeEntry::mouseMoveEvent(QMouseEvent* event)
{
    if (_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - _pressedAt).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Disarmed before the callback, so that later moves of the same press start no second
        // drag.
        _pressed = false;
        if (_drag)
            _drag();
        return;
    }
    QLabel::mouseMoveEvent(event);
}
