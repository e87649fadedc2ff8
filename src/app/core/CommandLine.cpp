/*
 * Turns the program's arguments into flags, a help text and at most one pad set path. Two static
 * checks scan the raw argv with plain string comparison, so they work before any Qt application
 * object exists. The constructor then does the full parse: it strips GLUT's options, hands the
 * rest to QCommandLineParser and copies the results into members. It stops at the first problem
 * with _ok false and _error set, so check ok() before relying on the other values.
 */
#include "app/core/CommandLine.h"

#include <QCommandLineParser>

#include <cstdlib>
#include <cstring>

namespace {

// GLUT's own options, which glutInit() reads after us: a value follows the first two.
const char* const GLUT_WITH_VALUE[] = { "-display", "-geometry" };
const char* const GLUT_FLAGS[] = { "-direct", "-indirect", "-iconic", "-gldebug", "-sync" };

// Compares whole arguments only. For example, "pallomex -geometry 800x600 -sync a.xml" comes back
// as "pallomex a.xml". Left in, "-geometry" would be read by the Qt parser as a cluster of short
// options beginning with -g, and its value would count as a second positional argument.
QStringList withoutGlutOptions(const QStringList& arguments)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        bool glut = false;
        for (const char* option : GLUT_WITH_VALUE)
            if (a == QLatin1String(option)) {
                glut = true;
                // Steps over the option's value too. If the option is the last argument, i just
                // passes the end and the loop stops.
                ++i;
            }
        for (const char* option : GLUT_FLAGS)
            glut = glut || a == QLatin1String(option);
        if (!glut)
            kept.push_back(a);
    }
    return kept;
}

// Whether the raw line holds the option, long or short, before any "--".
bool rawOption(int argc, char** argv, const char* longName, const char* shortName)
{
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], longName) == 0 || std::strcmp(argv[i], shortName) == 0)
            return true;
    }
    return false;
}

} // namespace

bool CommandLine::asksForHelp(int argc, char** argv)
{
    return rawOption(argc, argv, "--help", "-h");
}

bool CommandLine::asksForNoGui(int argc, char** argv)
{
    return rawOption(argc, argv, "--no-gui", "-g");
}

CommandLine::CommandLine(const QStringList& arguments)
    : _ok(true)
    , _help(false)
    , _empty(false)
    , _starter(false)
    , _noHistory(false)
    , _noControls(false)
    , _noGui(false)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Chord Pallomex: a chord instrument for a 16-pad MIDI controller."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption emptyOption(QStringLiteral("empty"),
        QStringLiteral("Start with empty pads, whatever pad set was opened last."));
    const QCommandLineOption starterOption(QStringLiteral("starter"),
        QStringLiteral("Open the starter pad set when no pad set was opened before."));
    const QCommandLineOption noHistoryOption(QStringLiteral("no-history"),
        QStringLiteral("Neither read nor write what the suggestions learned "
                       "(also PALLOMEX_HISTORY=0)."));
    const QCommandLineOption noGuiOption(
        QStringList { QStringLiteral("g"), QStringLiteral("no-gui") },
        QStringLiteral("Run without a display: no window, the status line on the console, "
                       "played from the MIDI controller."));
    parser.addOption(emptyOption);
    parser.addOption(starterOption);
    const QCommandLineOption noControlsOption(QStringLiteral("no-controls"),
        QStringLiteral("Neither read nor write the controls bound to commands."));
    parser.addOption(noHistoryOption);
    parser.addOption(noControlsOption);
    parser.addOption(noGuiOption);
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral("A pad set (XML) to open at start."), QStringLiteral("[file]"));
    // Without the application object the parser cannot know the program's name.
    _helpText = parser.helpText().replace(
        QStringLiteral("<executable_name>"), QStringLiteral("pallomex"));

    // The help text is built before this, so helpText() is filled even when the parse fails.
    if (!parser.parse(withoutGlutOptions(arguments))) {
        _ok = false;
        _error = parser.errorText();
        return;
    }
    _help = parser.isSet(helpOption);
    _empty = parser.isSet(emptyOption);
    _starter = parser.isSet(starterOption);
    _noGui = parser.isSet(noGuiOption);
    const char* history = std::getenv("PALLOMEX_HISTORY");
    // Only the exact value "0" turns history off; an unset variable, an empty one or "00" leaves
    // the choice to --no-history.
    _noHistory = parser.isSet(noHistoryOption) || (history && std::strcmp(history, "0") == 0);
    _noControls = parser.isSet(noControlsOption);
    const QStringList files = parser.positionalArguments();
    // By this point the flags are already set, but the pad set stays empty: with two files neither
    // is picked.
    if (files.size() > 1) {
        _ok = false;
        _error = QStringLiteral("Only one pad set can be opened at start.");
        return;
    }
    if (!files.isEmpty())
        _padSet = files.front();
}
