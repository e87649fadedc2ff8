#include "app/Settings.h"

#include "midi/PlayState.h"

#include <QStandardPaths>

namespace {

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/pallomex/pallomex.conf");
}

const char* const LAST_PAD_SET = "padSet/last";
const char* const VOICE_LEADING = "midi/voiceLeading";
const char* const TEMPO = "play/tempo";
const char* const VELOCITY_CURVE = "play/velocityCurve";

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

unsigned int Settings::tempo() const
{
    bool ok = false;
    const double bpm = _settings.value(TEMPO).toDouble(&ok);
    if (!ok || !(bpm >= PlayState::MIN_TEMPO / 100.0 && bpm <= PlayState::MAX_TEMPO / 100.0))
        return PlayState::DEFAULT_TEMPO;
    return PlayState::clampTempo(bpm);
}

void Settings::tempo(unsigned int hundredths)
{
    _settings.setValue(TEMPO, hundredths / 100.0);
}

VelocityCurve::Kind Settings::velocityCurve() const
{
    const std::optional<VelocityCurve::Kind> kind
        = VelocityCurve::parse(_settings.value(VELOCITY_CURVE).toString().toStdString());
    return kind ? *kind : VelocityCurve::Kind::LINEAR;
}

void Settings::velocityCurve(VelocityCurve::Kind kind)
{
    _settings.setValue(VELOCITY_CURVE, QString::fromUtf8(VelocityCurve::name(kind)));
}
