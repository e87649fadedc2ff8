// Help > Keys (F1) shows the key table in a window titled "Keys": the same rows as the README's
// table, which comes right after its "First five minutes". A held F1 opens it once, and closing it
// gives the keyboard back to the main window.
#include "app/KeysWindow.h"

#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "app/Window.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// The rows of the README's table under "## Keys": key, what it does.
std::vector<std::pair<QString, QString>> readmeRows(QString& before)
{
    QFile file(QStringLiteral(PALLOMEX_ROOT "/README.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    std::vector<std::pair<QString, QString>> rows;
    bool inKeys = false;
    for (const QString& line : lines) {
        if (line.startsWith("## ")) {
            if (inKeys)
                break;
            inKeys = line == "## Keys";
            if (!inKeys)
                before = line;
            continue;
        }
        static const QRegularExpression row("^\\| (.+) \\| (.+) \\|$");
        const QRegularExpressionMatch m = row.match(line);
        if (inKeys && m.hasMatch() && m.captured(1) != "key")
            rows.push_back({ m.captured(1), m.captured(2) });
    }
    return rows;
}

} // namespace

TEST(KeysWindow, HoldsTheREADMEsKeyTableRowForRow)
{
    QString before;
    const auto rows = readmeRows(before);
    EXPECT_EQ(before, "## First five minutes") << "the table comes right after it";
    ASSERT_EQ(rows.size(), KeysWindow::rows().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, QString::fromUtf8(KeysWindow::rows()[i].keys)) << i;
        EXPECT_EQ(rows[i].second, QString::fromUtf8(KeysWindow::rows()[i].what)) << i;
    }
}

TEST(KeysWindow, F1OpensItAndClosingItGivesTheKeyboardBack)
{
    resetKeyState();
    Window window;
    ASSERT_TRUE(apptest::showExposed(window));
    window.activateWindow();
    ASSERT_TRUE(apptest::waitUntil([&] { return window.isActiveWindow(); }, 5000));
    apptest::sendKey(window, true, Qt::Key_F1);
    ASSERT_NE(window.keysWindow(), nullptr);
    KeysWindow* keys = window.keysWindow();
    EXPECT_EQ(keys->windowTitle(), "Keys");
    auto* table = keys->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), static_cast<int>(KeysWindow::rows().size()));
    EXPECT_EQ(table->item(0, 0)->text(), "C V B N, D F G H, E R T Y, 3 4 5 6");
    ASSERT_TRUE(apptest::waitUntil([&] { return keys->isActiveWindow(); }, 5000));
    keys->close();
    // Closed, it gives the keyboard back, with no window manager to do it.
    EXPECT_TRUE(apptest::waitUntil([&] { return window.isActiveWindow(); }, 5000));
    EXPECT_EQ(window.keysAction()->shortcut(), QKeySequence(Qt::Key_F1));
}
