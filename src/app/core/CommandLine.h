#pragma once

#include <QString>
#include <QStringList>

// The program's own command line, parsed in one place: a pad set to open, --empty, --starter,
// --no-history (and PALLOMEX_HISTORY=0), --no-controls, --no-gui (-g), --help. Qt's and GLUT's own
// options are theirs: Qt takes its options out of the arguments before this sees them, and GLUT's
// are let through. GUI thread.
class CommandLine {
public:
    // The arguments, the program's name first (QCoreApplication::arguments()).
    explicit CommandLine(const QStringList& arguments);
    // Whether the raw line asks for --help (or -h): answered before the application object,
    // which needs a display, exists.
    static bool asksForHelp(int argc, char** argv);
    // Whether the raw line asks for --no-gui (or -g): the kind of application object depends on it.
    static bool asksForNoGui(int argc, char** argv);

    // False when the line does not parse; error() says why.
    bool ok() const { return _ok; }
    const QString& error() const { return _error; }
    // --help (or -h) was given: print helpText() and stop.
    bool help() const { return _help; }
    QString helpText() const { return _helpText; }

    // The pad set named on the line, empty for none.
    const QString& padSet() const { return _padSet; }
    // Start with empty pads, whatever was opened last.
    bool empty() const { return _empty; }
    // Open the starter pad set when no pad set was opened before.
    bool starter() const { return _starter; }
    // Neither read nor write what the suggestions learned.
    bool noHistory() const { return _noHistory; }
    // Neither read nor write the controls file.
    bool noControls() const { return _noControls; }
    // Run without a display: no window, no OpenGL, the status line on the console.
    bool noGui() const { return _noGui; }

private:
    bool _ok;
    QString _error;
    bool _help;
    QString _helpText;
    QString _padSet;
    bool _empty;
    bool _starter;
    bool _noHistory;
    bool _noControls;
    bool _noGui;
};
