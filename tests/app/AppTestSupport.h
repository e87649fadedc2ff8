#pragma once

// Shared helpers of the application shell's GUI tests: bounded waits that keep the event loop
// turning, the scene's projection from scene units to widget pixels, and a pad event recorder.

#include "EventWait.h"
#include "app/GLWidget.h"
#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "pad/midi/PadEventListener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Fails the test where the services are required (PALLOMEX_REQUIRE_SERVICES=1), else skips it,
// when a tool it drives is not installed.
#define PALLOMEX_REQUIRE_TOOLS(...)                                                                \
    do {                                                                                           \
        for (const char* tool_ : { __VA_ARGS__ })                                                  \
            if (QStandardPaths::findExecutable(QString::fromUtf8(tool_)).isEmpty()) {              \
                if (apptest::servicesRequired())                                                   \
                    FAIL() << tool_ << " is missing (scripts/install-deps installs it)";           \
                GTEST_SKIP() << tool_ << " is missing";                                            \
            }                                                                                      \
    } while (false)

namespace apptest {

// True where scripts/test runs: a missing service is then a failure, not a skip.
inline bool servicesRequired()
{
    const char* value = std::getenv("PALLOMEX_REQUIRE_SERVICES");
    return value && std::strcmp(value, "1") == 0;
}

// An environment variable set for the scope, and as it was again after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : _name(name)
    {
        if (const char* was = std::getenv(name))
            _was = was;
        _had = std::getenv(name) != nullptr;
        setenv(name, value.toUtf8().constData(), 1);
    }
    ~ScopedVariable()
    {
        if (_had)
            setenv(_name.c_str(), _was.c_str(), 1);
        else
            unsetenv(_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string _name;
    std::string _was;
    bool _had = false;
};

// Processes events until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitWithEvents(condition, timeoutMs);
}

// Shows a top-level widget and waits (bounded) until the X server has mapped it.
inline bool showExposed(QWidget& widget)
{
    widget.show();
    return waitUntil(
        [&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, 5000);
}

// Runs a tool, bounded; its output.
inline QString runTool(const QString& name, const QStringList& args)
{
    QProcess tool;
    tool.start(name, args);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Runs xdotool (key events through XTEST, as a real keyboard makes them), bounded; its output.
inline QString xdotool(const QStringList& args)
{
    return runTool(QStringLiteral("xdotool"), args);
}

// The environment the program under test runs in: the test's own, with settings and what it
// learns under home (config/ and data/).
inline QProcessEnvironment programEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    return env;
}

// The same in a fresh home of each run's own (kept until the test process ends), so that no run
// restores another's pad set.
inline QProcessEnvironment programEnvironment()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> homes;
    homes.push_back(std::make_unique<QTemporaryDir>());
    return programEnvironment(homes.back()->path());
}

// Starts the program as built, in the repository root, its errors on the test's.
inline bool startProgram(QProcess& program, const QStringList& args = {},
    const QProcessEnvironment& env = programEnvironment())
{
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QStringLiteral(PALLOMEX_ROOT));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex"), args);
    return program.waitForStarted(5000);
}

// Kills the program under test if it still runs when the scope ends, however the test ends.
class KillAtEnd {
public:
    explicit KillAtEnd(QProcess& program)
        : _program(program)
    {
    }
    ~KillAtEnd()
    {
        if (_program.state() != QProcess::NotRunning) {
            _program.kill();
            _program.waitForFinished(3000);
        }
    }

private:
    QProcess& _program;
};

// Sends a key event to a widget, as the window's own handlers get it.
inline void sendKey(QWidget& target, bool press, int key,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QKeyEvent event(
        press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&target, &event);
}

// The program's main window, once it is the only window of its process shown; empty when the
// program ends first or after 30 s.
inline QString mainWindow(QProcess& program)
{
    const QString pid = QString::number(program.processId());
    QString window;
    waitUntil(
        [&] {
            const QString visible
                = xdotool({ "search", "--all", "--onlyvisible", "--pid", pid }).trimmed();
            window = xdotool(
                { "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Chord Pallomex$" })
                         .trimmed();
            return (!window.isEmpty() && visible == window) || program.state() != QProcess::Running;
        },
        30000);
    return window;
}

// The windows of the program's shown now and titled so (one id a line; empty for none).
inline QString windowsTitled(QProcess& program, const QString& title)
{
    return xdotool({ "search", "--all", "--onlyvisible", "--pid",
                       QString::number(program.processId()), "--name", "^" + title + "$" })
        .trimmed();
}

// Whether a window of the program's titled so shows within five seconds.
inline bool showsWindow(QProcess& program, const QString& title)
{
    return waitUntil([&] { return !windowsTitled(program, title).isEmpty(); }, 5000);
}

// Where the scene point (x, y, z) lands in a view of w x h pixels with no rotation: the camera
// sees 160 units of height at z = 0 from 500 units away, more in a narrow window (so that the
// scene's width fits).
inline QPoint scenePixel(int w, int h, float x, float y, float z)
{
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const float scale
        = static_cast<float>(h) / GLWidget::viewHeight(aspect) * 500.0f / (500.0f - z);
    return QPoint(static_cast<int>(w / 2.0f + x * scale), static_cast<int>(h / 2.0f - y * scale));
}

inline QColor pixelAt(const QImage& image, const QPoint& p)
{
    return image.pixelColor(p);
}

// A dim grey: channels close together and not bright.
inline bool isGrey(const QColor& c, int low, int high)
{
    const int spread
        = std::max({ c.red(), c.green(), c.blue() }) - std::min({ c.red(), c.green(), c.blue() });
    return spread <= 12 && c.red() >= low && c.red() <= high;
}

inline bool isRed(const QColor& c)
{
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

// What a pad struck and let go at one velocity sends: its notes on, then off.
inline std::vector<std::vector<unsigned char>> struck(
    const std::vector<int>& notes, unsigned char velocity = 100)
{
    std::vector<std::vector<unsigned char>> sent;
    for (int n : notes)
        sent.push_back({ 0x90, static_cast<unsigned char>(n), velocity });
    for (int n : notes)
        sent.push_back({ 0x80, static_cast<unsigned char>(n), velocity });
    return sent;
}

// Answers the next question box (a modal QMessageBox) once it shows: its default button (Return)
// when accept, else its escape button (Escape). The box's title goes to title, if given.
inline void answerNextQuestion(bool accept, QString* title = nullptr)
{
    QTimer::singleShot(0, [accept, title] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (title)
                    *title = box->windowTitle();
                QAbstractButton* button = accept ? box->defaultButton() : box->escapeButton();
                if (button)
                    button->click();
                else
                    box->reject();
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
}

// Records every pad event it is told of: pad id, note-on or note-off, velocity.
class RecordingPadListener : public PadEventListener {
public:
    struct Record {
        unsigned int pad;
        bool noteOn;
        int velocity;
    };

    void handlePadEvent(PadEvent& event) override
    {
        const std::vector<unsigned char>& bytes = event.midiEvent().message();
        _records.push_back({ event.padData().id(), event.midiEvent().isNoteOn(),
            bytes.size() > 2 ? static_cast<int>(bytes[2]) : -1 });
    }

    std::vector<Record>& records() { return _records; }

private:
    std::vector<Record> _records;
};

} // namespace apptest
