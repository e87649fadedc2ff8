/*
 * Keeps the program's settings in one INI file and reads each back with a default for what was
 * never stored. Each setter goes through keep(), which stores the value, writes the file at once
 * and reports a refused write. The getters read from the same QSettings object, so they see a new
 * value even when the file could not be written. Only tempo() and velocityCurve() check what they
 * read; the other getters hand over the stored value as converted, so range checks are left to
 * their callers.
 */
#include "app/Settings.h"

#include "midi/PlayState.h"

#include <QStandardPaths>

namespace {

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/pallomex/pallomex.conf");
}

// The part before the slash becomes the section of the INI file: "padSet/last" and "padSet/folder"
// share [padSet]. Renaming a key leaves the value stored under the old name unread.
const char* const LAST_PAD_SET = "padSet/last";
const char* const VOICE_LEADING = "midi/voiceLeading";
const char* const TEMPO = "play/tempo";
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

} // namespace

Settings::Settings()
    : _settings(settingsFile(), QSettings::IniFormat)
{
}

void Settings::keep(const char* key, const QVariant& value, const char* what)
{
    _settings.setValue(key, value);
    // The sync comes before the status is read, because setValue() alone only changes memory and
    // an unwritable file shows up when it is written.
    _settings.sync();
    if (_settings.status() != QSettings::AccessError || _refused.count(key) != 0)
        return;
    // Marked before telling, so each key is reported once a run however often its value changes.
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
    // The 4 counts only while the key is absent; stored text that is no number reads as 0 from
    // toInt().
    return _settings.value(OCTAVE, 4).toInt();
}

void Settings::octave(int octave)
{
    keep(OCTAVE, octave, "The selector's octave");
}

int Settings::program() const
{
    // -1 means no program was stored, since 0 is a valid MIDI program.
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
    // Written as a negated range so that NaN, which fails both comparisons, also gives the
    // default.
    if (!ok || !(bpm >= PlayState::MIN_TEMPO / 100.0 && bpm <= PlayState::MAX_TEMPO / 100.0))
        return PlayState::DEFAULT_TEMPO;
    return PlayState::clampTempo(bpm);
}

void Settings::tempo(unsigned int hundredths)
{
    // The file holds beats a minute, the program hundredths: 12050 is stored as 120.5.
    keep(TEMPO, hundredths / 100.0, "The tempo");
}

VelocityCurve::Kind Settings::velocityCurve() const
{
    const std::optional<VelocityCurve::Kind> kind
        = VelocityCurve::parse(_settings.value(VELOCITY_CURVE).toString().toStdString());
    // The curve is stored by name, and a name that parse() does not know gives LINEAR.
    return kind ? *kind : VelocityCurve::Kind::LINEAR;
}

void Settings::velocityCurve(VelocityCurve::Kind kind)
{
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
