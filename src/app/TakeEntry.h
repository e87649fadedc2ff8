#pragma once

#include <QLabel>

#include <functional>

class QMouseEvent;

// The status line's take entry: the last take's length and chords, at the right of the status
// bar. Pressed and moved past the drag distance, it starts a drag (the take as a file). [GUI]
class TakeEntry : public QLabel {
public:
    explicit TakeEntry(QWidget* parent = nullptr);

    // The entry's text; empty hides it.
    void entry(const QString& text);
    // What a drag from the entry does.
    void onDrag(std::function<void()> drag) { _drag = std::move(drag); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::function<void()> _drag;
    QPoint _pressedAt;
    bool _pressed;
};
