// Work is not lost without a question, on the real window wired as start-up wires it: the pad
// edits undo and redo (at least 100 steps), the title shows "*" while the set differs from what
// was opened or saved, Quit and Open ask "Save changes?" first, Control+0 asks "Forget
// statistics?", and a quit by signal keeps the unsaved pads for the next start's "Restore unsaved
// pads?". The settings keep the key, mode, suggestion mode and selector octave, and say once
// each when they cannot.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "app/core/Settings.h"
#include "app/file/PadSetFile.h"
#include "key/KeyState.h"
#include "pad/controller/PadSetEdits.h"
#include "stat/PadStatistics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The folders the settings and the unsaved pads go to, the test's own.
class PadEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        ASSERT_TRUE(home.isValid());
    }
    void TearDown() override { resetKeyState(); }

    // Answers the next question box with the button whose text is given, once it shows; the
    // box's title goes to asked.
    void answer(const QString& button)
    {
        QTimer::singleShot(0, [this, button] { answerNow(button); });
    }
    void answerNow(const QString& button)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this, button] { answerNow(button); });
            return;
        }
        asked.push_back(box->windowTitle());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                return b->click();
        box->reject();
        missing.push_back(button);
    }

    QTemporaryDir home;
    apptest::ScopedVariable config { "XDG_CONFIG_HOME", home.path() + "/config" };
    apptest::ScopedVariable data { "XDG_DATA_HOME", home.path() + "/data" };
    QStringList asked;
    QStringList missing;
};

void key(Window& window, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    apptest::sendKey(window, true, k, modifiers);
    apptest::sendKey(window, false, k, modifiers);
}

std::vector<std::string> labels(PadController& pads)
{
    std::vector<std::string> all;
    for (unsigned int i = 0; i < 16; ++i)
        all.push_back(pads.remapper().padData(i).chord().label());
    return all;
}

} // namespace

TEST_F(PadEdits, EveryEditUndoesAndRedoesAndTheTitleShowsAChangedSet)
{
    apptest::AppScene app;
    Window& window = app.window;
    ASSERT_TRUE(apptest::showExposed(window));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_FALSE(window.undoAction()->isEnabled());
    const std::vector<std::string> empty = labels(app.pads);

    // Assign, Insert, clear, Delete: one step each.
    key(window, Qt::Key_Return, Qt::ControlModifier);
    const std::vector<std::string> one = labels(app.pads);
    EXPECT_EQ(one[0], "I");
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_EQ(window.windowTitle(), "Chord Pallomex[*]");
    key(window, Qt::Key_Insert);
    const std::vector<std::string> column = labels(app.pads);
    EXPECT_EQ(column[7], "vii\u00B0");
    key(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(labels(app.pads)[0], "");
    key(window, Qt::Key_Delete);
    EXPECT_EQ(labels(app.pads), empty);
    // An edit that changes nothing is no step: Delete on empty pads, Control on an empty pad.
    key(window, Qt::Key_Delete);
    key(window, Qt::Key_V, Qt::ControlModifier);

    // The Edit menu's items, Control+Z and Control+Shift+Z.
    EXPECT_EQ(window.undoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(window.redoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    window.undoAction()->trigger();
    EXPECT_EQ(labels(app.pads)[0], "") << "Delete undone";
    EXPECT_EQ(labels(app.pads)[7], "vii\u00B0");
    window.undoAction()->trigger();
    EXPECT_EQ(labels(app.pads), column) << "the clear undone";
    EXPECT_EQ(app.pads.padControllerObject().pad(0).labelText.text(), "I") << "the grid too";
    window.undoAction()->trigger();
    EXPECT_EQ(labels(app.pads), one) << "Insert undone whole";
    window.undoAction()->trigger();
    EXPECT_EQ(labels(app.pads), empty);
    EXPECT_FALSE(window.isWindowModified()) << "back as it started";
    EXPECT_FALSE(window.undoAction()->isEnabled());
    window.redoAction()->trigger();
    window.redoAction()->trigger();
    EXPECT_EQ(labels(app.pads), column);
    // A new edit forgets what could be redone.
    key(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(window.redoAction()->isEnabled());

    // At least 100 steps back.
    for (int i = 0; i < 120; ++i) {
        key(window, Qt::Key_Delete);
        key(window, Qt::Key_Return, Qt::ControlModifier);
    }
    for (int i = 0; i < 239; ++i)
        ASSERT_TRUE(window.padEdits()->undo()) << i;
    EXPECT_EQ(labels(app.pads)[0], "");
}

TEST_F(PadEdits, QuitAsksSaveDiscardOrCancelWhenTheSetChanged)
{
    apptest::AppScene app;
    Settings settings;
    app.window.settings(&settings);
    Window& window = app.window;
    ASSERT_TRUE(apptest::showExposed(window));
    // Unchanged: no question.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(apptest::showExposed(window));

    key(window, Qt::Key_Return, Qt::ControlModifier);
    answer(QStringLiteral("Cancel"));
    EXPECT_FALSE(window.close()) << "Cancel keeps the window";
    EXPECT_EQ(asked, QStringList { QStringLiteral("Save changes?") });
    EXPECT_TRUE(window.isVisible());

    // The box: Save is the default (Return), Cancel the escape, Discard has Alt+D.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
        EXPECT_EQ(box->button(QMessageBox::Discard)->text(), QStringLiteral("&Discard"));
        box->reject();
    });
    EXPECT_FALSE(window.close()) << "Escape keeps the window";

    answer(QStringLiteral("&Discard"));
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(missing.isEmpty()) << missing.join(',').toStdString();
}

TEST_F(PadEdits, ControlZeroAsksBeforeItForgets)
{
    apptest::AppScene app;
    Window& window = app.window;
    ASSERT_TRUE(apptest::showExposed(window));
    Chord i = chordOf({ 1, 3, 5 }, 4, "I");
    Chord iv = chordOf({ 4, 6, 8 }, 4, "IV");
    app.pads.addChord(i);
    app.pads.addChord(iv);
    window.setPlayMode(true);
    key(window, Qt::Key_C);
    key(window, Qt::Key_V);
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            app.pads.drainEvents();
            return app.statistics.count(0, 3) == 1;
        },
        3000));

    answer(QStringLiteral("&Keep"));
    testing::internal::CaptureStdout();
    key(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(asked, QStringList { QStringLiteral("Forget statistics?") });
    app.pads.drainEvents();
    EXPECT_EQ(app.statistics.count(0, 3), 1u) << "Keep forgets nothing";

    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&Forget"));
        EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("&Keep"));
        box->defaultButton()->click();
    });
    testing::internal::CaptureStdout();
    key(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Statistics forgotten\n");
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            app.pads.drainEvents();
            return app.statistics.count(0, 3) == 0;
        },
        3000));
    window.setPlayMode(false);
}

TEST_F(PadEdits, AQuitBySignalKeepsTheUnsavedPadsForTheNextStartToRestore)
{
    {
        apptest::AppScene app;
        ASSERT_TRUE(apptest::showExposed(app.window));
        key(app.window, Qt::Key_Insert);
        app.window.quitWithoutQuestions();
        EXPECT_TRUE(asked.isEmpty()) << "no question";
        EXPECT_FALSE(app.window.isVisible());
    }
    const QString unsaved = home.path() + "/data/pallomex/unsaved.xml";
    EXPECT_EQ(Window::unsavedFile(), unsaved);
    ASSERT_TRUE(QFile::exists(unsaved));
    {
        // Escape discards them; the file goes.
        apptest::AppScene app;
        ASSERT_TRUE(apptest::showExposed(app.window));
        answer(QStringLiteral("&Discard"));
        app.window.offerUnsaved();
        EXPECT_EQ(asked, QStringList { QStringLiteral("Restore unsaved pads?") });
        EXPECT_EQ(app.pads.remapper().padData(0).chord().label(), "");
        EXPECT_FALSE(QFile::exists(unsaved));
        app.window.quitWithoutQuestions();
    }
    EXPECT_FALSE(QFile::exists(unsaved)) << "an unchanged set keeps nothing";
    {
        apptest::AppScene app;
        ASSERT_TRUE(apptest::showExposed(app.window));
        key(app.window, Qt::Key_Insert);
        app.window.quitWithoutQuestions();
    }
    {
        // Return restores them, as an edit: changed, and undone by Control+Z.
        apptest::AppScene app;
        ASSERT_TRUE(apptest::showExposed(app.window));
        asked.clear();
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked.push_back(box->windowTitle());
            box->defaultButton()->click();
        });
        app.window.offerUnsaved();
        EXPECT_EQ(asked, QStringList { QStringLiteral("Restore unsaved pads?") });
        EXPECT_EQ(app.pads.remapper().padData(1).chord().label(), "ii");
        EXPECT_EQ(app.pads.padControllerObject().pad(1).labelText.text(), "ii");
        EXPECT_TRUE(app.window.isWindowModified());
        EXPECT_FALSE(QFile::exists(unsaved));
        app.window.undoAction()->trigger();
        EXPECT_EQ(app.pads.remapper().padData(1).chord().label(), "");
        app.window.quitWithoutQuestions();
    }
}

// Key, mode, suggestion mode and selector octave are kept in the settings, not in the pad set,
// and the next start has them again; the selector's labels follow the mode it restores.
TEST_F(PadEdits, TheKeyModeSuggestionModeAndOctaveAreKeptForTheNextStart)
{
    {
        apptest::AppScene app;
        Settings settings;
        app.window.settings(&settings);
        key(app.window, Qt::Key_Plus, Qt::ShiftModifier);
        key(app.window, Qt::Key_Plus, Qt::ShiftModifier);
        key(app.window, Qt::Key_BracketRight);
        key(app.window, Qt::Key_M);
        key(app.window, Qt::Key_Period);
        key(app.window, Qt::Key_Period);
        EXPECT_EQ(app.selector.getColumn(4)->item(1).text(), "ii\u00B0")
            << "labels follow the mode";
    }
    resetKeyState();
    apptest::AppScene app;
    Settings settings;
    app.window.settings(&settings);
    app.window.restoreSettings();
    EXPECT_EQ(KeyState::INSTANCE()->key(), 2);
    EXPECT_EQ(KeyState::INSTANCE()->mode()->name(), MINOR);
    EXPECT_EQ(app.suggestor.mode(), SuggestMode::STATISTICAL);
    EXPECT_EQ(app.suggestLabel.text(), "Suggest Mode: Statistical");
    EXPECT_EQ(app.selector.octave(), 6u);
    EXPECT_EQ(app.selector.getColumn(4)->item(1).text(), "ii\u00B0");
    // Not in the pad set file.
    const std::string file = PadSetFile::write(app.pads.remapper());
    EXPECT_EQ(file.find("key="), std::string::npos);
    EXPECT_EQ(file.find("mode"), std::string::npos);
}

// A home where nothing can be written (a file stands where the settings' folder would be, which
// stops root too): each setting that cannot be kept is said once, on the console and in the
// status line.
TEST_F(PadEdits, ASettingThatCannotBeKeptIsSaidOnce)
{
    QFile blocker(home.path() + "/config");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    apptest::AppScene app;
    Settings settings;
    std::vector<std::string> told;
    settings.onProblem([&](const std::string& problem) {
        told.push_back(problem);
        app.window.statusMessage(problem);
    });
    app.window.settings(&settings);
    key(app.window, Qt::Key_Plus, Qt::ShiftModifier);
    key(app.window, Qt::Key_Plus, Qt::ShiftModifier);
    key(app.window, Qt::Key_L);
    key(app.window, Qt::Key_L);
    const std::string file = settings.fileName().toStdString();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "The key will not be kept: " + file + " cannot be written.");
    EXPECT_EQ(told[1], "The scale mode will not be kept: " + file + " cannot be written.");
    EXPECT_EQ(told[2], "Voice leading will not be kept: " + file + " cannot be written.");
    EXPECT_TRUE(app.window.statusText().contains(QString::fromStdString(told[2])));
}
