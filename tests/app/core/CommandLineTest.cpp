/*
 * Checks what CommandLine makes of an argument list, of the PALLOMEX_HISTORY variable and of a
 * request for help. The tests hand a list with the program name in front to the constructor and
 * read the outcome back through the getters; only the early help check takes a raw argv. The
 * environment belongs to the whole process, so the tests that touch the variable also clear it.
 */
#include "app/core/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

CommandLine parsed(std::initializer_list<const char*> args)
{
    QStringList list { QStringLiteral("pallomex") };
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return CommandLine(list);
}

} // namespace

TEST(CommandLineTest, optionsAndTheOnePadSet)
{
    // A 0 inherited from the caller's environment would turn history off and fail the rows that
    // expect it on.
    unsetenv("PALLOMEX_HISTORY");
    struct Case {
        std::vector<const char*> args;
        bool ok, empty, starter, noHistory;
        const char* padSet;
    };
    // In the -geometry row 800x600 must be taken as that option's value: counted as a file, it
    // would make two with a.xml, which the last row expects to be refused.
    const Case cases[] = {
        { {}, true, false, false, false, "" },
        { { "sets/live.xml" }, true, false, false, false, "sets/live.xml" },
        { { "--empty" }, true, true, false, false, "" },
        { { "--starter", "--no-history" }, true, false, true, true, "" },
        // GLUT's own options are let through to glutInit.
        { { "-gldebug", "-geometry", "800x600", "a.xml" }, true, false, false, false, "a.xml" },
        { { "--wrong" }, false, false, false, false, "" },
        { { "a.xml", "b.xml" }, false, false, false, false, "" },
    };
    for (const Case& c : cases) {
        QStringList list { QStringLiteral("pallomex") };
        for (const char* a : c.args)
            list << QString::fromUtf8(a);
        const CommandLine line(list);
        const std::string name = list.join(' ').toStdString();
        EXPECT_EQ(line.ok(), c.ok) << name << ": " << line.error().toStdString();
        // A refused line only has to give a reason; its other getters are not compared.
        if (!c.ok) {
            EXPECT_FALSE(line.error().isEmpty()) << name;
            continue;
        }
        EXPECT_EQ(line.empty(), c.empty) << name;
        EXPECT_EQ(line.starter(), c.starter) << name;
        EXPECT_EQ(line.noHistory(), c.noHistory) << name;
        EXPECT_EQ(line.padSet().toStdString(), c.padSet) << name;
    }
}

TEST(CommandLineTest, controlsOffOnlyWhenAsked)
{
    EXPECT_FALSE(parsed({ "--no-history" }).noControls());
    EXPECT_TRUE(parsed({ "--no-controls", "a.xml" }).noControls());
    EXPECT_EQ(parsed({ "--no-controls", "a.xml" }).padSet(), QStringLiteral("a.xml"));
}

TEST(CommandLineTest, historyOffFromTheEnvironmentToo)
{
    setenv("PALLOMEX_HISTORY", "0", 1);
    EXPECT_TRUE(parsed({}).noHistory());
    // The final 1 lets setenv replace the 0 set above; with 0 there, the old value would stay.
    setenv("PALLOMEX_HISTORY", "1", 1);
    EXPECT_FALSE(parsed({}).noHistory());
    unsetenv("PALLOMEX_HISTORY");
}

TEST(CommandLineTest, helpIsAskedBeforeAnythingElseAndNamesEveryOption)
{
    char a0[] = "pallomex", h[] = "--help", f[] = "x.xml", dd[] = "--";
    // The count passed below is 3, without the closing null. Help is found even behind a file
    // name, but after "--" the same word no longer counts as an option.
    char* withHelp[] = { a0, f, h, nullptr };
    char* afterDashes[] = { a0, dd, h, nullptr };
    EXPECT_TRUE(CommandLine::asksForHelp(3, withHelp));
    EXPECT_FALSE(CommandLine::asksForHelp(3, afterDashes));
    const CommandLine line = parsed({ "--help" });
    EXPECT_TRUE(line.help());
    for (const char* option : { "--empty", "--starter", "--no-history", "--no-controls", "--help" })
        EXPECT_TRUE(line.helpText().contains(QLatin1String(option))) << option;
    // Asked before the application object exists, it still names the program.
    EXPECT_TRUE(line.helpText().startsWith("Usage: pallomex [options] [file]"))
        << line.helpText().toStdString();
    EXPECT_FALSE(line.helpText().contains("<executable_name>"));
}
