// MIDI control in the real program, played as a player plays it: real key presses (xdotool) and a
// controller and a synthesiser on the test JACK server. A control learned from its command key
// acts once per press of a 127/0 button, is used by the program and never passed on (what is not
// bound passes), and survives a restart; a bad controls file is told and moved aside; a foot
// switch plays the strongest suggestion and releases it; sustain held in the program holds and
// releases, leaving nothing sounding; pads learned on other notes play, save and load; Page Down
// and a control walk a folder of pad sets.
#include "AppTestSupport.h"
#include "ProgramOnJack.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = JackMidiSink::Bytes;

// Note-ons then note-offs (velocity 0, as a controller's release sends them through).
std::vector<Bytes> chord(std::initializer_list<unsigned char> notes, unsigned char velocity = 100)
{
    std::vector<Bytes> played;
    for (unsigned char n : notes)
        played.push_back({ 0x90, n, velocity });
    for (unsigned char n : notes)
        played.push_back({ 0x80, n, 0 });
    return played;
}

// A pad set of one pad: pad 0 on note 36 holding the triad on a degree.
QByteArray padSet(int degree, const char* label)
{
    return QByteArray("<PadController><Pad id=\"0\" inputNote=\"36\"><Chord octave=\"4\" label=\"")
        + label + "\"><ScaleValues><ScaleValue note=\"" + QByteArray::number(degree)
        + "\"/><ScaleValue note=\"" + QByteArray::number(degree + 2) + "\"/><ScaleValue note=\""
        + QByteArray::number(degree + 4) + "\"/></ScaleValues></Chord></Pad></PadController>";
}

class ControlsInTheProgram : public apptest::ProgramOnJack {
protected:
    void SetUp() override
    {
        ProgramOnJack::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir(home.path()).mkpath("config/pallomex"));
    }
    void TearDown() override
    {
        stop();
        ProgramOnJack::TearDown();
    }

    void start(const QStringList& args)
    {
        _output.clear();
        ProgramOnJack::start(args);
    }
    void stop()
    {
        if (program.state() != QProcess::Running)
            return;
        keys({ "ctrl+q" });
        if (!program.waitForFinished(15000)) {
            program.kill();
            program.waitForFinished(3000);
        }
        output();
    }
    void keys(const QStringList& keys)
    {
        for (const QString& key : keys)
            type(window, key);
    }
    // Everything the program said so far.
    QString output()
    {
        _output += QString::fromUtf8(program.readAllStandardOutput());
        return _output;
    }
    bool says(const QString& line, int ms = 5000)
    {
        return apptest::waitUntil(
            [&] {
                program.waitForReadyRead(20);
                return output().contains(line);
            },
            ms);
    }
    // What the synthesiser heard of the messages, up to a marker that passes through.
    std::vector<Bytes> exchange(const std::vector<Bytes>& messages)
    {
        for (const Bytes& m : messages)
            controller.send(m);
        const Bytes marker { 0xBF, 102, _marker };
        _marker = static_cast<unsigned char>((_marker + 1) % 128);
        controller.send(marker);
        std::vector<Bytes> before;
        EXPECT_TRUE(synth.takeUntil(marker, before)) << "the marker did not come through";
        return before;
    }
    // The GUI acts on some commands after its next frame: the messages again until they sound
    // so, a few times at most.
    bool soundsSo(const std::vector<Bytes>& messages, const std::vector<Bytes>& expected)
    {
        return apptest::waitUntil([&] { return exchange(messages) == expected; }, 3000);
    }
    QString configFile(const char* name) const
    {
        return home.filePath(QStringLiteral("config/pallomex/") + name);
    }
    void write(const QString& file, const QByteArray& text)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // F2, the command key, then the control: bound once the console says so.
    void learn(const char* key, const Bytes& press, const Bytes& release, const char* line)
    {
        keys({ "F2", key });
        EXPECT_EQ(exchange({ press, release }), std::vector<Bytes> {});
        EXPECT_TRUE(says(QString::fromUtf8(line))) << output().toStdString();
    }

private:
    QString _output;
    unsigned char _marker = 0;
};

} // namespace

TEST_F(ControlsInTheProgram, ABoundControlActsOnceSurvivesARestartAndGoesNoFurther)
{
    start({ "--starter" });
    learn("plus", { 0xB0, 20, 127 }, { 0xB0, 20, 0 }, "Bound CC 20 on channel 1 to Key up");
    // Once per press of a 127/0 button; a second 127 without a 0 between does nothing. Only the
    // unbound control passes.
    EXPECT_EQ(exchange({ { 0xB0, 20, 127 }, { 0xB0, 20, 0 }, { 0xB0, 20, 127 }, { 0xB0, 20, 127 },
                  { 0xB0, 21, 5 }, { 0x91, 50, 60 } }),
        std::vector<Bytes>({ { 0xB0, 21, 5 }, { 0x91, 50, 60 } }));
    EXPECT_TRUE(soundsSo({ { 0x90, 36, 100 }, { 0x80, 36, 0 } }, chord({ 62, 66, 69 })))
        << "not in D after two presses";
    stop();
    EXPECT_TRUE(
        read(configFile("controls.xml"))
            .contains("<control command=\"key-up\" type=\"cc\" channel=\"1\" number=\"20\" />"));

    start({ "--starter" });
    EXPECT_EQ(exchange({ { 0xB0, 20, 127 }, { 0xB0, 20, 0 } }), std::vector<Bytes> {});
    // The key is kept too: D, and the control's press makes it E flat.
    EXPECT_TRUE(soundsSo({ { 0x90, 36, 100 }, { 0x80, 36, 0 } }, chord({ 63, 67, 70 })))
        << "the binding did not survive the restart";
}

TEST_F(ControlsInTheProgram, ABadControlsFileIsToldAndMovedAside)
{
    write(configFile("controls.xml"),
        "<controls version=\"1\"><control command=\"key-up\" type=\"cc\" channel=\"1\" "
        "number=\"20\"/><control command=\"fly\" type=\"cc\" channel=\"1\" number=\"21\"/>"
        "</controls>");
    start({ "--starter" });
    EXPECT_TRUE(apptest::showsWindow(program, QStringLiteral("Controls not read")));
    EXPECT_TRUE(says("The controls could not be read from " + configFile("controls.xml")
        + ": control 2: unknown command \"fly\". It was moved aside to "
        + configFile("controls.xml.bad") + ", and no control is bound."))
        << output().toStdString();
    EXPECT_FALSE(QFile::exists(configFile("controls.xml")));
    EXPECT_TRUE(QFile::exists(configFile("controls.xml.bad")));
    // Refused whole: its good control is not bound either.
    EXPECT_EQ(exchange({ { 0xB0, 20, 127 } }), std::vector<Bytes>({ { 0xB0, 20, 127 } }));
}

// Bound to CC 64 it is only a control. In Statistical mode, after I followed by V three times,
// the pad that would glow strongest after I is V's (pad 4), not the lowest suggested one.
TEST_F(ControlsInTheProgram, TheFootSwitchPlaysTheStrongestSuggestionAndReleasesIt)
{
    start({ "--starter" });
    learn("z", { 0xB0, 64, 127 }, { 0xB0, 64, 0 },
        "Bound CC 64 on channel 1 to Play the suggested chord");
    EXPECT_EQ(exchange({ { 0xB0, 64, 127 }, { 0xB0, 64, 0 } }), std::vector<Bytes> {})
        << "something played before any hit";
    // Play mode, Statistical: the hits that follow are counted.
    keys({ "space", "m" });
    apptest::waitUntil([] { return false; }, 300);
    for (int i = 0; i < 3; ++i)
        exchange({ { 0x90, 36, 100 }, { 0x80, 36, 0 }, { 0x90, 40, 100 }, { 0x80, 40, 0 } });
    exchange({ { 0x90, 36, 100 }, { 0x80, 36, 0 } });
    synth.clear();
    controller.send({ 0xB0, 64, 127 });
    ASSERT_TRUE(synth.waitForCount(3));
    std::vector<Bytes> heard;
    for (const JackMidiSink::Message& m : synth.take())
        heard.push_back(m.bytes);
    EXPECT_EQ(
        heard, std::vector<Bytes>({ { 0x90, 67, 100 }, { 0x90, 71, 100 }, { 0x90, 74, 100 } }));
    EXPECT_EQ(exchange({ { 0xB0, 64, 0 } }),
        std::vector<Bytes>({ { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x80, 74, 0 } }));
}

TEST_F(ControlsInTheProgram, SustainInTheProgramHoldsAndReleasesLeavingNothingSounding)
{
    write(configFile("pallomex.conf"), "[midi]\nsustain=true\n");
    start({ "--starter" });
    // Pad 0 (I) held back, pad 1 (II) held back, pad 0 hit again: its release first.
    EXPECT_EQ(exchange({ { 0x90, 36, 100 }, { 0xB0, 64, 127 }, { 0x80, 36, 0 }, { 0x90, 37, 90 },
                  { 0x80, 37, 0 }, { 0x90, 36, 80 }, { 0x80, 36, 0 } }),
        std::vector<Bytes>({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 },
            { 0x90, 62, 90 }, { 0x90, 65, 90 }, { 0x90, 69, 90 }, { 0x80, 60, 0 }, { 0x80, 64, 0 },
            { 0x80, 67, 0 }, { 0x90, 60, 80 }, { 0x90, 64, 80 }, { 0x90, 67, 80 } }));
    EXPECT_EQ(exchange({ { 0xB0, 64, 0 } }),
        std::vector<Bytes>({ { 0x80, 60, 0 }, { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 62, 0 },
            { 0x80, 65, 0 }, { 0x80, 69, 0 } }));
    // On another channel CC 64 is not the pads' pedal.
    EXPECT_EQ(exchange({ { 0xB3, 64, 127 } }), std::vector<Bytes>({ { 0xB3, 64, 127 } }));
}

TEST_F(ControlsInTheProgram, PadsLearnedOnOtherNotesPlaySaveAndLoad)
{
    start({ "--starter" });
    keys({ "F3" });
    std::vector<Bytes> hits = { { 0x90, 60, 100 }, { 0x80, 60, 0 } };
    for (unsigned char n = 61; n < 76; ++n) {
        hits.push_back({ 0x90, 60, 100 });
        hits.push_back({ 0x90, n, 100 });
        hits.push_back({ 0x80, n, 0 });
    }
    EXPECT_EQ(exchange(hits), std::vector<Bytes> {});
    ASSERT_TRUE(says("Pads learned:")) << output().toStdString();
    EXPECT_TRUE(soundsSo({ { 0x90, 60, 100 }, { 0x80, 60, 0 } }, chord({ 60, 64, 67 })));
    EXPECT_EQ(exchange({ { 0x90, 36, 100 }, { 0x80, 36, 0 } }), std::vector<Bytes> {});
    // Pad 15: I 7 in octave 5.
    EXPECT_EQ(exchange({ { 0x90, 75, 100 }, { 0x80, 75, 0 } }), chord({ 72, 76, 79, 83 }));

    const QString saved = home.filePath("learned.xml");
    keys({ "ctrl+s" });
    ASSERT_TRUE(apptest::showsWindow(program, QStringLiteral("Save Pad Data File")));
    apptest::xdotool({ "type", "--delay", "20", saved });
    apptest::xdotool({ "key", "Return" });
    ASSERT_TRUE(apptest::waitUntil([&] { return QFile::exists(saved); }, 5000));
    EXPECT_TRUE(read(saved).contains("<Pad id=\"0\" inputNote=\"60\">"));
    EXPECT_TRUE(read(saved).contains("<Pad id=\"15\" inputNote=\"75\">"));
    stop();

    start({ saved });
    EXPECT_EQ(exchange({ { 0x90, 60, 100 }, { 0x80, 60, 0 } }), chord({ 60, 64, 67 }));
    EXPECT_EQ(exchange({ { 0x90, 36, 100 }, { 0x80, 36, 0 } }), std::vector<Bytes> {});
}

TEST_F(ControlsInTheProgram, PadSetNextWalksAFolder)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("sets"));
    write(home.filePath("sets/a.xml"), padSet(1, "I"));
    write(home.filePath("sets/b.xml"), padSet(4, "IV"));
    write(home.filePath("sets/c.xml"), padSet(5, "V"));
    write(home.filePath("sets/notes.txt"), "not a pad set");
    start({ home.filePath("sets/a.xml") });
    const std::vector<Bytes> hit = { { 0x90, 36, 100 }, { 0x80, 36, 0 } };
    struct Step {
        const char* key;
        std::vector<Bytes> sounds;
    };
    const Step steps[] = {
        { "Next", chord({ 65, 69, 72 }) },
        { "Next", chord({ 67, 71, 74 }) },
        { "Next", chord({ 60, 64, 67 }) },
        { "Prior", chord({ 67, 71, 74 }) },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        keys({ step.key });
        EXPECT_TRUE(soundsSo(hit, step.sounds));
    }
    learn("Next", { 0xB0, 21, 127 }, { 0xB0, 21, 0 }, "Bound CC 21 on channel 1 to Next pad set");
    EXPECT_EQ(exchange({ { 0xB0, 21, 127 }, { 0xB0, 21, 0 } }), std::vector<Bytes> {});
    EXPECT_TRUE(soundsSo(hit, chord({ 60, 64, 67 }))) << "the control did not step to a.xml";
    EXPECT_TRUE(says("Pad set: " + home.filePath("sets/a.xml")));
}
