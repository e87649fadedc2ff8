/*
 * Reads and writes the program's settings through one QSettings object in INI format, opened on
 * the user's file or, for a session, on a scratch copy of the session's file. Each getter asks
 * that object directly and supplies its own fallback. The setters go through keep(), which stores
 * and syncs the value, then tells the listeners of a change or of a file that refuses it. In a
 * session those syncs reach the scratch copy only: save() completes the copy with defaults and
 * replaces the session's file with its bytes.
 */
#include "app/core/Settings.h"

#include "midi/PlayState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>

namespace {

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/pallomex/pallomex.conf");
}

const char* const LAST_PAD_SET = "padSet/last";
const char* const VOICE_LEADING = "midi/voiceLeading";
const char* const TEMPO = "play/tempo";
const char* const LATCH = "play/latch";
const char* const VELOCITY_CURVE = "play/velocityCurve";
const char* const SUSTAIN = "midi/sustain";
const char* const KEY = "music/key";
const char* const MODE = "music/mode";
const char* const SUGGEST_MODE = "suggest/mode";
const char* const OCTAVE = "selector/octave";
const char* const PROGRAM = "midi/program";
const char* const OUTPUT_CHANNEL = "midi/outputChannel";
const char* const FOLDER = "padSet/folder";
const char* const LAST_MIDI_FOLDER = "takes/lastFolder";
const char* const WINDOW_SHOWN = "window/shown";

// Not a session's: they name the user's files.
bool userOnly(const char* key)
{
    return std::strcmp(key, LAST_PAD_SET) == 0 || std::strcmp(key, FOLDER) == 0;
}

// What a session's file holds, each with what it reads as until it is set.
const std::pair<const char*, QVariant> SESSION_KEYS[] = {
    { VOICE_LEADING, false },
    { KEY, 0 },
    { MODE, 0 },
    { SUGGEST_MODE, 0 },
    { OCTAVE, 4 },
    { PROGRAM, -1 },
    { OUTPUT_CHANNEL, 0 },
    { WINDOW_SHOWN, false },
};

// What a key reads as until it is set.
QVariant fallbackOf(const char* key)
{
    for (const auto& [kept, fallback] : SESSION_KEYS)
        if (std::strcmp(kept, key) == 0)
            return fallback;
    // A key outside the table falls back to an empty text, so in keep() its first non-empty value
    // counts as a change.
    return QString();
}

// The scratch copy a session's settings change in: the session's file as it is (when there is
// one), in a folder of the program's own. problem says why the file could not be read.
QString scratchCopy(const QString& sessionFile, QTemporaryDir& scratch, std::string& problem)
{
    const QString copy = scratch.filePath(QStringLiteral("state.conf"));
    if (!scratch.isValid()) {
        problem = "Failed to load file: " + sessionFile.toStdString()
            + ": no room for its scratch copy";
        return copy;
    }
    // A session's file that is not there is no problem: the path names a file that does not exist
    // yet, and QSettings starts empty on it.
    if (!QFileInfo::exists(sessionFile))
        return copy;
    QFile file(sessionFile);
    if (!file.open(QIODevice::ReadOnly) || !QFile::copy(sessionFile, copy)) {
        problem = "Failed to load file: " + sessionFile.toStdString() + ": "
            + file.errorString().toStdString();
        return copy;
    }
    // QFile::copy carries the permissions over, so a read-only session file would give a scratch
    // copy that refuses every change.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

} // namespace

Settings::Settings()
    : _settings(settingsFile(), QSettings::IniFormat)
{
}

// The order of the members in the class matters here. scratchCopy() runs while _settings is being
// built and writes into _loadProblem, which must already be constructed, as must _scratch. On the
// way out _settings goes first and can still flush into the scratch folder before _scratch removes
// it.
Settings::Settings(const QString& sessionFile)
    : _sessionFile(sessionFile)
    , _scratch(std::make_unique<QTemporaryDir>())
    , _settings(scratchCopy(sessionFile, *_scratch, _loadProblem), QSettings::IniFormat)
{
    if (_loadProblem.empty() && _settings.status() == QSettings::FormatError)
        _loadProblem
            = "Failed to load file: " + sessionFile.toStdString() + ": not a settings file";
    // The session's file may hold these two keys. Removing them from the copy makes their getters
    // read empty, and save() then writes the file without them.
    for (const char* key : { LAST_PAD_SET, FOLDER })
        _settings.remove(key);
}

void Settings::keep(const char* key, const QVariant& value, const char* what)
{
    if (session() && userOnly(key))
        return;
    // Compared before the new value goes in, and as text, because INI values come back from the
    // file as strings: a kept "4" equals the number 4. An octave never set reads as 4 here, so
    // octave(4) is stored but tells no change, while octave(5) does.
    const bool changed = _settings.value(key, fallbackOf(key)).toString() != value.toString();
    _settings.setValue(key, value);
    _settings.sync();
    if (changed && _changed)
        _changed();
    // The change was told above even when the file refused it, since the value holds in memory for
    // this run. The refusal itself is told once per key: _refused remembers those already said.
    if (_settings.status() != QSettings::AccessError || _refused.count(key) != 0)
        return;
    _refused.insert(key);
    if (_told)
        _told(std::string(what) + " will not be kept: " + fileName().toStdString()
            + " cannot be written.");
}

QString Settings::lastPadSet() const
{
    return _settings.value(LAST_PAD_SET).toString();
}

void Settings::lastPadSet(const QString& fileName)
{
    keep(LAST_PAD_SET, fileName, "The last pad set");
}

bool Settings::voiceLeading() const
{
    return _settings.value(VOICE_LEADING, false).toBool();
}

void Settings::voiceLeading(bool on)
{
    keep(VOICE_LEADING, on, "Voice leading");
}

int Settings::key() const
{
    return _settings.value(KEY, 0).toInt();
}

void Settings::key(int key)
{
    keep(KEY, key, "The key");
}

int Settings::mode() const
{
    return _settings.value(MODE, 0).toInt();
}

void Settings::mode(int mode)
{
    keep(MODE, mode, "The scale mode");
}

int Settings::suggestMode() const
{
    return _settings.value(SUGGEST_MODE, 0).toInt();
}

void Settings::suggestMode(int mode)
{
    keep(SUGGEST_MODE, mode, "The suggestion mode");
}

int Settings::octave() const
{
    // The fallback must be the one SESSION_KEYS gives this key, as keep() judges a change by the
    // table and save() writes the table's value; the same goes for the other getters of keys
    // listed there. A kept text that is not a number reads as 0, not as 4.
    return _settings.value(OCTAVE, 4).toInt();
}

void Settings::octave(int octave)
{
    keep(OCTAVE, octave, "The selector's octave");
}

int Settings::program() const
{
    return _settings.value(PROGRAM, -1).toInt();
}

void Settings::program(int program)
{
    keep(PROGRAM, program, "The instrument");
}

int Settings::outputChannel() const
{
    return _settings.value(OUTPUT_CHANNEL, 0).toInt();
}

void Settings::outputChannel(int channel)
{
    keep(OUTPUT_CHANNEL, channel, "The output channel");
}

QString Settings::folder() const
{
    return _settings.value(FOLDER).toString();
}

void Settings::folder(const QString& folder)
{
    keep(FOLDER, folder, "The folder of the file dialogs");
}

bool Settings::windowShown() const
{
    return !session() || _settings.value(WINDOW_SHOWN, false).toBool();
}

void Settings::windowShown(bool shown)
{
    if (session())
        keep(WINDOW_SHOWN, shown, "Whether the window shows");
}

bool Settings::latch() const
{
    return session() && _settings.value(LATCH, false).toBool();
}

void Settings::latch(bool on)
{
    if (session())
        keep(LATCH, on, "Latch");
}

bool Settings::save(std::string& failure)
{
    // The user's settings have nothing left to do here, as keep() syncs them at each change.
    // Below, missing defaults are put in with setValue() rather than keep(), so a save does not
    // tell the listeners of a change.
    if (!session())
        return true;
    // Whole: every value of a session, its defaults included.
    for (const auto& [key, fallback] : SESSION_KEYS)
        if (!_settings.contains(key))
            _settings.setValue(key, fallback);
    // The scratch file is read back as bytes below, so what QSettings still holds in memory has to
    // be in it first.
    _settings.sync();
    const std::string said = "Failed to save file: " + _sessionFile.toStdString() + ": ";
    QFile copy(_settings.fileName());
    if (_settings.status() != QSettings::NoError || !copy.open(QIODevice::ReadOnly)) {
        failure = said + "its scratch copy cannot be read";
        return false;
    }
    // The folder of a new session may not exist yet; mkpath also succeeds when it is already
    // there.
    if (!QDir().mkpath(QFileInfo(_sessionFile).absolutePath())) {
        failure = said + "its folder cannot be made";
        return false;
    }
    // A temporary file in the same folder, renamed over the old one once complete.
    QSaveFile file(_sessionFile);
    // Until commit() renames it, the new text is only in the temporary file, so a failure in any
    // of the three steps leaves the session's old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(copy.readAll()) < 0 || !file.commit()) {
        failure = said + file.errorString().toStdString();
        return false;
    }
    return true;
}

QString Settings::lastMidiFolder() const
{
    return _settings.value(LAST_MIDI_FOLDER).toString();
}

void Settings::lastMidiFolder(const QString& folder)
{
    keep(LAST_MIDI_FOLDER, folder, "The folder of the take dialogs");
}

unsigned int Settings::tempo() const
{
    bool ok = false;
    const double bpm = _settings.value(TEMPO).toDouble(&ok);
    // A value out of range gives the default tempo, not the nearest limit. The range is tested as
    // a negated "inside" so that a NaN, which fails every comparison, is turned down too.
    if (!ok || !(bpm >= PlayState::MIN_TEMPO / 100.0 && bpm <= PlayState::MAX_TEMPO / 100.0))
        return PlayState::DEFAULT_TEMPO;
    return PlayState::clampTempo(bpm);
}

void Settings::tempo(unsigned int hundredths)
{
    // Divided as a double to keep the fraction: 12050 is stored as 120.5.
    keep(TEMPO, hundredths / 100.0, "The tempo");
}

VelocityCurve::Kind Settings::velocityCurve() const
{
    const std::optional<VelocityCurve::Kind> kind
        = VelocityCurve::parse(_settings.value(VELOCITY_CURVE).toString().toStdString());
    return kind ? *kind : VelocityCurve::Kind::LINEAR;
}

void Settings::velocityCurve(VelocityCurve::Kind kind)
{
    // Kept by name, not by the enum's number, so the file does not depend on the order of the
    // kinds.
    keep(VELOCITY_CURVE, QString::fromUtf8(VelocityCurve::name(kind)), "The velocity curve");
}

bool Settings::sustain() const
{
    return _settings.value(SUSTAIN, false).toBool();
}

void Settings::sustain(bool on)
{
    keep(SUSTAIN, on, "Sustain holds chords");
}
