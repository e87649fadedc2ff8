#pragma once

#include <QDialog>

#include <vector>

// Help > Keys (F1): the key table in a window of its own, titled "Keys", the same rows as the
// README's table. It does not block the window: the keys play on once it is closed, or while it
// stays open behind. GUI thread only.
class KeysWindow : public QDialog {
    Q_OBJECT

public:
    struct Row {
        const char* keys;
        const char* what;
    };
    // What each key does, in the order the table shows them.
    static const std::vector<Row>& rows();

    explicit KeysWindow(QWidget* parent);
};
