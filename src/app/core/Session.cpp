/*
 * Joins the session manager named by NSM_URL and ties its requests to the files in the session's
 * folder. join() announces the program and waits in a local event loop for the open request;
 * answerOpen() then takes the path and loads the settings. The reply is held back until opened(),
 * so that problems met while loading can go into it. Later changes mark the session dirty once,
 * and a complete save clears the mark.
 */
#include "app/core/Session.h"

#include "app/core/QuitSignals.h"
#include "app/core/Settings.h"
#include "app/file/PadSetFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>
#include <iostream>

// Returns null whenever the program is to run without a session: no NSM_URL, no connection, a
// refusal, no answer in time, or a quitting signal during the wait.
std::unique_ptr<Session> Session::join(
    const std::string& executable, bool optionalGui, QuitSignals& quitSignals)
{
    const char* url = std::getenv("NSM_URL");
    if (!url || !*url)
        return nullptr;
    auto client = std::make_unique<NsmClient>();
    std::string why;
    if (!client->connect(url, why)) {
        std::cout << "NSM_URL: " << why << "; running without a session manager." << std::endl;
        return nullptr;
    }
    std::unique_ptr<Session> session(new Session(std::move(client), optionalGui));
    NsmClient& nsm = *session->_client;

    QEventLoop loop;
    bool opened = false;
    bool refused = false;
    nsm.onAnnounced([&](const NsmClient::Manager&) { loop.quit(); });
    nsm.onRefused([&](int code, const std::string& message) {
        refused = true;
        std::cout << "The session manager refused the program (" << code << ": " << message
                  << "); running without it." << std::endl;
        loop.quit();
    });
    nsm.onOpen([&](const NsmClient::Open& open) {
        opened = true;
        session->answerOpen(open);
        loop.quit();
    });
    // This callback refers to the loop on this stack frame while quitSignals outlives the call, so
    // each way out from here on has to clear it.
    quitSignals.onQuit([&] { loop.quit(); });
    const std::string capabilities = optionalGui ? ":optional-gui:dirty:" : ":dirty:";
    if (!nsm.announce(APPLICATION, capabilities, executable)) {
        quitSignals.onQuit(nullptr);
        std::cout << "The session manager at " << url << " cannot be reached; running without it."
                  << std::endl;
        return nullptr;
    }
    // The window starts hidden until the session says otherwise.
    if (optionalGui)
        nsm.guiShown(false);
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
    silence.start(ANNOUNCE_WAIT_MS);
    // The answer, then (without a time limit: the manager sends it at once) the open.
    while (!opened && !refused && quitSignals.received() == 0) {
        // Whatever ends the loop comes back to this test. The timer may still fire after the
        // manager has accepted the program; announced() is then true and the wait for the open
        // goes on.
        if (!nsm.announced() && !silence.isActive())
            break;
        loop.exec();
    }
    quitSignals.onQuit(nullptr);
    nsm.onAnnounced(nullptr);
    nsm.onRefused(nullptr);
    if (!opened) {
        if (!refused && quitSignals.received() == 0)
            std::cout << "The session manager at " << url << " did not answer within "
                      << ANNOUNCE_WAIT_MS / 1000 << " s; running without it." << std::endl;
        return nullptr;
    }
    // One open only: the program cannot switch to another session while it runs.
    nsm.onOpen([&nsm](const NsmClient::Open&) {
        nsm.error("/nsm/client/open", NsmClient::ERR_NOT_NOW,
            "Chord Pallomex opens one session a run; start it again for another.");
    });
    // The plain pointer stays good after the return: moving the unique_ptr to the caller does not
    // move the Session itself.
    Session* self = session.get();
    nsm.onSave([self] { self->answerSave(); });
    nsm.onShowGui([self](bool show) {
        if (self->_optionalGui && self->_showGui)
            self->_showGui(show);
    });
    return session;
}

// _shownTold is what the manager last heard of the window: 1 shown, 0 hidden, -1 nothing. It
// starts at 0 with an optional GUI because join() reports the window hidden, so a first
// windowShown(false) sends nothing more.
Session::Session(std::unique_ptr<NsmClient> client, bool optionalGui)
    : _client(std::move(client))
    , _optionalGui(optionalGui)
    , _fresh(false)
    , _remapper(nullptr)
    , _opening(true)
    , _dirty(false)
    , _shownTold(optionalGui ? 0 : -1)
{
}

Session::~Session() = default;

QString Session::path() const
{
    return QString::fromStdString(_open.path);
}

QString Session::padSetFile() const
{
    return path() + QLatin1Char('/') + QLatin1String(PADS_FILE);
}

QString Session::stateFile() const
{
    return path() + QLatin1Char('/') + QLatin1String(STATE_FILE);
}

QString Session::controlsFile() const
{
    return path() + QLatin1Char('/') + QLatin1String(CONTROLS_FILE);
}

void Session::answerOpen(const NsmClient::Open& open)
{
    // Stored first, since path() and the file names built on it read _open.
    _open = open;
    const QFileInfo folder(path());
    _fresh = !folder.exists();
    std::cout << "Session " << (_fresh ? "(new) " : "") << open.displayName << ", as "
              << open.clientId << ": " << open.path << std::endl;
    _settings = std::make_unique<Settings>(stateFile());
    // A plain file at the session's path is noted as bad too, so save() renames it before mkpath()
    // needs that name for the folder.
    if (!_fresh && !folder.isDir())
        problem(path(), "Failed to load file: " + open.path + ": not a folder");
    else if (!_settings->loadProblem().empty())
        problem(stateFile(), _settings->loadProblem());
    _settings->onChange([this] { changed(); });
}

void Session::problem(const QString& file, const std::string& line, bool said)
{
    if (!said)
        std::cout << line << std::endl;
    // The first problem alone goes into the answer to the open, but each file named is remembered,
    // so that save() moves it aside instead of writing over it.
    if (_problem.empty())
        _problem = line;
    if (!file.isEmpty())
        _badFiles.insert(file);
}

// Call it once loading is done: it sends the answer to the open request, and a problem recorded
// later is not in it. From here on changed() takes effect.
void Session::opened()
{
    _opening = false;
    _dirty = false;
    if (_problem.empty()) {
        _client->reply("/nsm/client/open", "Loaded");
        return;
    }
    _client->error("/nsm/client/open", NsmClient::ERR_GENERAL, _problem);
}

void Session::changed()
{
    // Changes made while loading do not count, and the manager hears only of the step from clean
    // to dirty: ten edits after a save send one message.
    if (_opening || _dirty)
        return;
    _dirty = true;
    _client->dirty(true);
}

void Session::windowShown(bool shown)
{
    if (!_optionalGui)
        return;
    _settings->windowShown(shown);
    if (_shownTold == static_cast<int>(shown))
        return;
    _shownTold = shown;
    _client->guiShown(shown);
}

// Counts as done when there is nothing to move or a folder stands there. Otherwise it takes the
// first free name: pads.xml becomes pads.xml.bad, then pads.xml.2.bad, then pads.xml.3.bad.
bool Session::moveAside(const QString& file, std::string& failure)
{
    if (!QFileInfo::exists(file) || QFileInfo(file).isDir())
        return true;
    QString aside = file + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = file + QStringLiteral(".%1.bad").arg(n);
    if (QFile::rename(file, aside)) {
        std::cout << "The file that did not load was kept as " << aside.toStdString() << std::endl;
        return true;
    }
    failure = "Failed to save file: " + file.toStdString() + ": the file that did not load "
        + "could not be moved aside";
    return false;
}

// Runs its steps in order and stops at the first failure, leaving the dirty mark as it was; files
// already written by then stay written.
bool Session::save(std::string& failure)
{
    if (!_remapper) {
        failure = "Nothing to save yet: the session is still opening.";
        std::cout << failure << std::endl;
        return false;
    }
    bool written = true;
    // A file leaves the set only once it has been moved, so after a failure the next save tries it
    // again.
    for (auto it = _badFiles.begin(); written && it != _badFiles.end();) {
        written = moveAside(*it, failure);
        if (written)
            it = _badFiles.erase(it);
    }
    if (written && !QDir().mkpath(path())) {
        failure = "Failed to save file: " + _open.path + ": the folder cannot be made";
        written = false;
    }
    // The pad set file says its own failure on the console.
    if (written && !PadSetFile::save(*_remapper, padSetFile(), &failure))
        return false;
    if (written)
        written = _settings->save(failure);
    if (written && _alsoSaves)
        written = _alsoSaves(failure);
    if (!written) {
        std::cout << failure << std::endl;
        return false;
    }
    _fresh = false;
    _dirty = false;
    _client->dirty(false);
    if (_saved)
        _saved();
    return true;
}

// Answers the manager's request either way, with the reason when the save failed.
void Session::answerSave()
{
    std::string failure;
    if (save(failure))
        _client->reply("/nsm/client/save", "Saved");
    else
        _client->error("/nsm/client/save", NsmClient::ERR_GENERAL, failure);
}
