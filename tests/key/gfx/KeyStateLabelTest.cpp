/*
 * Checks the label that shows the current key and mode as two texts side by side. It reads the
 * shared KeyState when updateText() is called, or whenever the state notifies it once it is
 * registered as a listener. The fixture resets that state around each test, so the expected texts
 * depend only on what the test sets.
 */
#include "key/gfx/KeyStateLabel.h"

#include "TestKeyState.h"
#include "key/KeyState.h"

#include <gtest/gtest.h>

namespace {

class KeyStateLabelTest : public testing::Test {
protected:
    void SetUp() override { resetKeyState(); }
    void TearDown() override { resetKeyState(); }
};

} // namespace

TEST_F(KeyStateLabelTest, startsEmptyWithWhiteTextsFiftyUnitsApart)
{
    KeyStateLabel label;
    EXPECT_EQ(keyText, "Key: ");
    EXPECT_EQ(modeText, "Mode: ");
    // Both texts share every property but their x position, which is checked separately below.
    for (const GfxFtStringObject* text : { &label.keyLabel(), &label.modeLabel() }) {
        EXPECT_EQ(text->text(), "");
        EXPECT_EQ(text->fontSize(), 7u);
        EXPECT_EQ(text->color(), QColor(255, 255, 255, 255));
        EXPECT_EQ(text->emission(), 1.0f);
        EXPECT_EQ(text->position()[1], 0.0f);
        EXPECT_EQ(text->position()[2], 0.0f);
    }
    EXPECT_EQ(label.keyLabel().position()[0], 0.0f);
    EXPECT_EQ(label.modeLabel().position()[0], 50.0f);
    EXPECT_EQ(label.position()[0], 0.0f);
}

TEST_F(KeyStateLabelTest, updateTextNamesKeyAndMode)
{
    struct Case {
        int key;
        ScaleModeName mode;
        const char* keyLine;
        const char* modeLine;
    };
    const Case cases[] = {
        { 0, MAJOR, "Key: C", "Mode: Major" },
        { 1, MINOR_H, "Key: C#/Db", "Mode: Minor(H)" },
        { 10, MINOR, "Key: A#/Bb", "Mode: Minor" },
        { 11, LYDIAN, "Key: B", "Mode: Lydian" },
        { 2, DORIAN, "Key: D", "Mode: Dorian" },
        { 4, PHRYGIAN, "Key: E", "Mode: Phrygian" },
        { 7, MIXOLYDIAN, "Key: G", "Mode: Mixolydian" },
        { 11, LOCRIAN, "Key: B", "Mode: Locrian" },
        { 9, MINOR_M, "Key: A", "Mode: Minor(M)" },
    };
    // One label serves all rows, so each update must replace the previous text and not append to
    // it.
    KeyStateLabel label;
    for (const Case& c : cases) {
        KeyState::INSTANCE()->key(c.key);
        KeyState::INSTANCE()->mode(c.mode);
        label.updateText();
        EXPECT_EQ(label.keyLabel().text(), c.keyLine);
        EXPECT_EQ(label.modeLabel().text(), c.modeLine);
        // The mode text stays at 50 however long the key name is, from "C" to "C#/Db".
        EXPECT_EQ(label.modeLabel().position()[0], 50.0f);
    }
}

// The key state keeps its listeners for good, so the registered label lives as long.
TEST_F(KeyStateLabelTest, followsKeyChangesOnceRegistered)
{
    static KeyStateLabel label;
    label.updateText();
    KeyState::INSTANCE()->key(4);
    // Not registered yet, so the change to key 4 leaves the text from the last updateText().
    EXPECT_EQ(label.keyLabel().text(), "Key: C");

    KeyState::INSTANCE()->addListener(&label);
    // The key is already 4; the label still refreshes because setting an unchanged key notifies as
    // well.
    KeyState::INSTANCE()->key(4);
    EXPECT_EQ(label.keyLabel().text(), "Key: E");
    KeyState::INSTANCE()->mode(MINOR_H);
    EXPECT_EQ(label.keyLabel().text(), "Key: E");
    EXPECT_EQ(label.modeLabel().text(), "Mode: Minor(H)");
}
