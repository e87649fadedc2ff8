#include "app/Settings.h"

#include <QStandardPaths>

namespace {

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/pallomex/pallomex.conf");
}

const char* const LAST_PAD_SET = "padSet/last";
const char* const VOICE_LEADING = "midi/voiceLeading";
const char* const LAST_MIDI_FOLDER = "takes/lastFolder";

} // namespace

Settings::Settings()
    : _settings(settingsFile(), QSettings::IniFormat)
{
}

QString Settings::lastPadSet() const
{
    return _settings.value(LAST_PAD_SET).toString();
}

void Settings::lastPadSet(const QString& fileName)
{
    _settings.setValue(LAST_PAD_SET, fileName);
}

bool Settings::voiceLeading() const
{
    return _settings.value(VOICE_LEADING, false).toBool();
}

void Settings::voiceLeading(bool on)
{
    _settings.setValue(VOICE_LEADING, on);
}

QString Settings::lastMidiFolder() const
{
    return _settings.value(LAST_MIDI_FOLDER).toString();
}

void Settings::lastMidiFolder(const QString& folder)
{
    _settings.setValue(LAST_MIDI_FOLDER, folder);
}
