#include "control/ControlStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The stage after the control stage: records what passes.
class RecordingNext : public MidiInputListener {
public:
    void beginCycle() override { ++cycles; }
    void handleInput(MidiEvent& event) override { passed.push_back(event.message()); }
    void inputLost() override { ++losses; }
    std::vector<Bytes> passed;
    int cycles = 0;
    int losses = 0;
};

// The stages behind it, as the chain stands for them: each call as a line.
class RecordingActions : public ControlActions {
public:
    bool run(ControlCommand command, unsigned int value) override
    {
        calls.push_back(
            std::string("run ") + controlCommandInfo(command).id + " " + std::to_string(value));
        return command == ControlCommand::PANIC || command == ControlCommand::TEMPO;
    }
    std::uint32_t latestHit() const override { return hit; }
    void pressSuggested(unsigned int pad, unsigned int velocity) override
    {
        calls.push_back("press " + std::to_string(pad) + " " + std::to_string(velocity));
    }
    void releaseSuggested() override { calls.push_back("release"); }
    std::vector<std::string> calls;
    std::uint32_t hit = 0;
};

ControlSource cc(unsigned int channel, unsigned int number)
{
    return { ControlSource::CC, static_cast<std::uint8_t>(channel),
        static_cast<std::uint8_t>(number) };
}

ControlSource note(unsigned int channel, unsigned int number)
{
    return { ControlSource::NOTE, static_cast<std::uint8_t>(channel),
        static_cast<std::uint8_t>(number) };
}

ControlSource program(unsigned int channel, unsigned int number)
{
    return { ControlSource::PROGRAM, static_cast<std::uint8_t>(channel),
        static_cast<std::uint8_t>(number) };
}

// The control stage alone: bindings of a table, pads on notes 36 to 51 of channel 1.
class ControlStageTest : public testing::Test {
protected:
    ControlStageTest()
        : stage(next, actions)
    {
        for (unsigned int n = 36; n < 52; ++n)
            padNotes.set(n);
    }

    void bind(const std::vector<ControlBinding>& bindings)
    {
        stage.publish(ControlTable::of(bindings, padNotes));
        stage.beginCycle();
    }
    void input(const Bytes& bytes)
    {
        MidiEvent event(bytes.data(), bytes.size(), 0);
        stage.handleInput(event);
    }
    // The notices since the last call, as "run key-up 0", "done panic 0", "learned key-up CC 20
    // on channel 1", "picked ...", "pad note 60", "none", "ask".
    std::vector<std::string> told()
    {
        std::vector<std::string> lines;
        ControlNotice n;
        while (stage.notices().pop(n)) {
            const char* id = controlCommandInfo(n.command).id;
            const std::string value = std::to_string(n.value);
            switch (n.kind) {
            case ControlNotice::RUN:
                lines.push_back(std::string("run ") + id + " " + value);
                break;
            case ControlNotice::DONE:
                lines.push_back(std::string("done ") + id + " " + value);
                break;
            case ControlNotice::LEARNED:
                lines.push_back(std::string("learned ") + id + " " + n.source.text());
                break;
            case ControlNotice::PICKED:
                lines.push_back(std::string("picked ") + id);
                break;
            case ControlNotice::PAD_NOTE:
                lines.push_back("pad note " + value);
                break;
            case ControlNotice::NO_SUGGESTION:
                lines.push_back("none");
                break;
            case ControlNotice::ASK_SUGGESTION:
                lines.push_back("ask");
                break;
            }
        }
        return lines;
    }

    RecordingNext next;
    RecordingActions actions;
    std::bitset<128> padNotes;
    ControlStage stage;
};

using Lines = std::vector<std::string>;

} // namespace

// A control change acts on its rising edge only: a button sending 127 then 0 acts once, a
// second 127 without a 0 between does nothing, and before its first message a control counts
// as below 64. Neither the bound control nor its release goes on; other channels, numbers and
// messages pass unchanged.
TEST_F(ControlStageTest, aControlChangeActsOnItsRisingEdgeAndGoesNoFurther)
{
    bind({ { cc(0, 20), ControlCommand::KEY_UP } });
    struct Step {
        Bytes message;
        Lines told;
        bool passed;
    };
    const Step steps[] = {
        { { 0xB0, 20, 127 }, { "run key-up 127" }, false },
        { { 0xB0, 20, 0 }, {}, false },
        { { 0xB0, 20, 100 }, { "run key-up 100" }, false },
        { { 0xB0, 20, 127 }, {}, false },
        { { 0xB0, 20, 63 }, {}, false },
        { { 0xB0, 20, 64 }, { "run key-up 64" }, false },
        { { 0xB1, 20, 127 }, {}, true },
        { { 0xB0, 21, 127 }, {}, true },
        { { 0xE0, 0, 64 }, {}, true },
        { { 0xF8 }, {}, true },
        { { 0x90, 60, 100 }, {}, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::PrintToString(step.message));
        next.passed.clear();
        input(step.message);
        EXPECT_EQ(told(), step.told);
        EXPECT_EQ(
            next.passed, step.passed ? std::vector<Bytes> { step.message } : std::vector<Bytes> {});
    }
}

// A note acts on a velocity above 0; its note-off and a velocity of 0 are its release and go
// no further. A program change acts on each message; pad-set-select takes every program of its
// channel (but one bound to another command) with its program. A binding of one of the pads' own
// notes is left out: the pad plays.
TEST_F(ControlStageTest, notesAndProgramChangesAreControlsButThePadsOwnNotes)
{
    bind({ { note(9, 40), ControlCommand::MODE_NEXT }, { note(0, 60), ControlCommand::PANIC },
        { note(0, 36), ControlCommand::KEY_DOWN }, { program(0, 4), ControlCommand::EDIT_PLAY },
        { program(1, 0), ControlCommand::PAD_SET_SELECT },
        { program(1, 9), ControlCommand::KEY_UP } });
    input({ 0x99, 40, 90 });
    input({ 0x89, 40, 0 });
    input({ 0x99, 40, 0 });
    input({ 0x90, 60, 1 });
    input({ 0x80, 60, 64 });
    input({ 0xC0, 4 });
    input({ 0xC0, 4 });
    input({ 0xC0, 5 });
    input({ 0xC1, 7 });
    input({ 0xC1, 3 });
    input({ 0xC1, 9 });
    input({ 0x90, 36, 100 });
    input({ 0x80, 36, 0 });
    EXPECT_EQ(told(),
        Lines({ "run mode-next 90", "done panic 1", "run edit-play 4", "run edit-play 4",
            "run pad-set-select 7", "run pad-set-select 3", "run key-up 9" }));
    EXPECT_EQ(actions.calls, Lines({ "run panic 1" }));
    EXPECT_EQ(next.passed, std::vector<Bytes>({ { 0xC0, 5 }, { 0x90, 36, 100 }, { 0x80, 36, 0 } }));
}

// Tempo takes every value of its control, and the MIDI side runs it in the cycle that brings
// it; a command the MIDI side does not run goes to the GUI.
TEST_F(ControlStageTest, tempoTakesEveryValueInItsOwnCycle)
{
    bind({ { cc(0, 7), ControlCommand::TEMPO }, { cc(0, 8), ControlCommand::LATCH } });
    for (unsigned char v : { 0, 10, 127, 5 })
        input({ 0xB0, 7, v });
    input({ 0xB0, 8, 127 });
    EXPECT_EQ(actions.calls,
        Lines({ "run tempo 0", "run tempo 10", "run tempo 127", "run tempo 5", "run latch 127" }));
    EXPECT_EQ(told(),
        Lines({ "done tempo 0", "done tempo 10", "done tempo 127", "done tempo 5",
            "run latch 127" }));
    EXPECT_TRUE(next.passed.empty());
    EXPECT_EQ(tempoOfValue(0), 20u);
    EXPECT_EQ(tempoOfValue(127), 300u);
    EXPECT_EQ(tempoOfValue(64), 161u);
    EXPECT_EQ(tempoOfValue(1), 22u);
}

// Learning: the next control change, note-on or program change binds, and it and its release go
// no further until the table that binds it; a bound control moves to the command. Note-offs,
// pitch bend, aftertouch, clock and the pads' own notes are never learned; tempo learns a
// control change of any value and nothing else, pad-set-select only a program change.
TEST_F(ControlStageTest, learningHearsTheNextControlMoved)
{
    bind({ { cc(0, 20), ControlCommand::KEY_UP } });
    stage.learn(ControlStage::Learn::BIND, ControlCommand::VOICE_LEADING);
    for (const Bytes& ignored :
        { Bytes { 0x80, 70, 0 }, Bytes { 0xE0, 1, 2 }, Bytes { 0xA0, 60, 3 }, Bytes { 0xD3, 4 },
            Bytes { 0xF8 }, Bytes { 0x90, 40, 100 }, Bytes { 0x80, 40, 0 }, Bytes { 0xB3, 9, 10 } })
        input(ignored);
    EXPECT_EQ(told(), Lines {});
    EXPECT_EQ(next.passed.size(), 8u);
    input({ 0xB0, 20, 127 });
    EXPECT_EQ(told(), Lines({ "learned voice-leading CC 20 on channel 1" }));
    EXPECT_EQ(stage.learning(), ControlStage::Learn::OFF);
    next.passed.clear();
    input({ 0xB0, 20, 0 });
    EXPECT_EQ(told(), Lines {}) << "the old binding ran before the new table";
    // A control learned before its table comes is a control already.
    stage.learn(ControlStage::Learn::BIND, ControlCommand::MODE_NEXT);
    input({ 0x93, 50, 80 });
    input({ 0x83, 50, 0 });
    EXPECT_TRUE(next.passed.empty());
    bind({ { cc(0, 20), ControlCommand::VOICE_LEADING },
        { note(3, 50), ControlCommand::MODE_NEXT } });
    input({ 0x83, 50, 0 });
    input({ 0x93, 50, 80 });
    EXPECT_EQ(told(), Lines({ "learned mode-next note 50 on channel 4", "run mode-next 80" }));

    struct Case {
        ControlCommand command;
        std::vector<Bytes> messages;
        std::string learned;
    };
    const Case cases[] = {
        { ControlCommand::TEMPO, { { 0x92, 60, 100 }, { 0xC0, 1 }, { 0xB5, 74, 3 } },
            "learned tempo CC 74 on channel 6" },
        { ControlCommand::PAD_SET_SELECT, { { 0xB0, 30, 127 }, { 0x92, 61, 9 }, { 0xCF, 127 } },
            "learned pad-set-select program 128 on channel 16" },
        { ControlCommand::KEY_DOWN, { { 0xB0, 31, 10 }, { 0xC2, 0 } },
            "learned key-down program 1 on channel 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(controlCommandInfo(c.command).id);
        stage.learn(ControlStage::Learn::BIND, c.command);
        for (const Bytes& m : c.messages)
            input(m);
        EXPECT_EQ(told(), Lines({ c.learned }));
        stage.beginCycle();
    }
}

// Learning started from a control: the next bound control moved picks its command and runs
// nothing. Learning the pads: note-ons on channel 1 are the pads' notes; their releases still
// reach the pads, other channels pass.
TEST_F(ControlStageTest, pickingACommandAndLearningThePads)
{
    bind({ { cc(0, 20), ControlCommand::KEY_UP } });
    stage.learn(ControlStage::Learn::PICK);
    input({ 0xB0, 21, 127 });
    input({ 0xB0, 20, 127 });
    input({ 0xB0, 20, 0 });
    EXPECT_EQ(told(), Lines({ "picked key-up" }));
    EXPECT_EQ(next.passed, std::vector<Bytes>({ { 0xB0, 21, 127 } }));

    next.passed.clear();
    stage.learn(ControlStage::Learn::PADS);
    input({ 0x90, 60, 100 });
    input({ 0x80, 60, 0 });
    input({ 0x90, 36, 90 });
    input({ 0x91, 61, 100 });
    input({ 0xB0, 20, 127 });
    EXPECT_EQ(told(), Lines({ "pad note 60", "pad note 36", "run key-up 127" }));
    EXPECT_EQ(next.passed, std::vector<Bytes>({ { 0x80, 60, 0 }, { 0x91, 61, 100 } }));
}

// The suggested chord's control: pressed after the hit the GUI chose for, it plays the choice
// at once, in its own cycle, at the note's velocity (a control change's: 100); released, it
// lets go. Pressed after a hit the GUI has not heard of, it asks once and plays in the first
// cycle after the GUI chose. With nothing to suggest it says so. A lost input lets go and every
// control counts as below 64 again.
TEST_F(ControlStageTest, theSuggestedChordPlaysTheGuisChoiceForTheLatestHit)
{
    bind({ { cc(0, 64), ControlCommand::PLAY_SUGGESTED },
        { note(0, 70), ControlCommand::PLAY_SUGGESTED } });
    input({ 0xB0, 64, 127 });
    EXPECT_EQ(told(), Lines({ "none" }));
    input({ 0xB0, 64, 0 });

    actions.calls.clear();
    actions.hit = 7;
    stage.suggestion(7, 3);
    input({ 0xB0, 64, 127 });
    input({ 0xB0, 64, 127 });
    input({ 0xB0, 64, 0 });
    input({ 0x90, 70, 90 });
    input({ 0x90, 70, 0 });
    EXPECT_EQ(actions.calls, Lines({ "press 3 100", "release", "press 3 90", "release" }));

    actions.calls.clear();
    actions.hit = 8;
    input({ 0xB0, 64, 127 });
    stage.beginCycle();
    EXPECT_EQ(told(), Lines({ "ask" }));
    EXPECT_TRUE(actions.calls.empty());
    stage.suggestion(8, 5);
    stage.beginCycle();
    EXPECT_EQ(actions.calls, Lines({ "press 5 100" }));

    actions.calls.clear();
    stage.inputLost();
    EXPECT_EQ(next.losses, 1);
    input({ 0xB0, 64, 0 });
    EXPECT_TRUE(actions.calls.empty()) << "a lost input's control released again";
    input({ 0xB0, 64, 127 });
    EXPECT_EQ(actions.calls, Lines({ "press 5 100" }));
    EXPECT_TRUE(next.passed.empty());
}
