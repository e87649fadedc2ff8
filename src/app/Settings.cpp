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
const char* const SUSTAIN = "midi/sustain";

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

bool Settings::sustain() const
{
    return _settings.value(SUSTAIN, false).toBool();
}

void Settings::sustain(bool on)
{
    _settings.setValue(SUSTAIN, on);
}
