// The starter pad set that ships with the program is what Insert gives on the selector's Triad
// column and then on its Seventh column, in octave 4, into empty pads: byte for byte what the
// program itself saves of that pad set, and it loads back into the same pads.
#include "app/file/PadSetFile.h"

#include "TestKeyState.h"
#include "midi/MidiEngine.h"
#include "midi/NoteTracker.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "util/ResourceLocator.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The document of the pads after Insert on the Triad and the Seventh column.
std::string insertedTriadsAndSevenths()
{
    MidiEngine engine;
    MidiRemapper remapper(engine);
    remapper.initialize();
    NoteTracker auditions(engine.output());
    ChordSelector selector(engine, auditions);
    for (const char* title : { "Triad", "Seventh" }) {
        while (selector.currentColumn()->title() != title)
            selector.nextColumn();
        ChordColumn& column = *selector.currentColumn();
        for (unsigned int row = 0; row < ChordColumn::ROWS; ++row) {
            unsigned int id = 0;
            remapper.addChord(column.chord(row), &id);
        }
    }
    return PadSetFile::write(remapper);
}

} // namespace

TEST(StarterPadSetTest, isWhatInsertGivesOnTheTriadAndSeventhColumns)
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    resetKeyState();
    const std::string expected = insertedTriadsAndSevenths();
    const std::string path = ResourceLocator::find("res/starter.xml");
    ASSERT_FALSE(path.empty()) << "res/starter.xml is not found where the program looks";
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), expected);

    MidiEngine engine;
    MidiRemapper remapper(engine);
    remapper.initialize();
    ASSERT_TRUE(PadSetFile::load(remapper, QString::fromStdString(path)));
    EXPECT_EQ(remapper.padData(0).chord().label(), "I");
    EXPECT_EQ(remapper.padData(7).chord().octave(), 5) << "the Triad column's last row";
    EXPECT_EQ(remapper.padData(6).chord().label(), "vii\u00B0");
    EXPECT_EQ(remapper.padData(8).chord().label(), "I maj7");
    EXPECT_EQ(remapper.padData(15).chord().scaleValues(), std::vector<int>({ 1, 3, 5, 7 }));
    EXPECT_EQ(PadSetFile::write(remapper), expected);
}
