#pragma once

#include "midi/VelocityCurve.h"

#include <QSettings>
#include <QString>

// The program's one settings object: what it keeps between runs apart from what the suggestions
// learned. A file of QSettings under $XDG_CONFIG_HOME/pallomex/ ("pallomex.conf"). GUI thread.
class Settings {
public:
    // The file under the configuration folder of the moment ($XDG_CONFIG_HOME, else ~/.config).
    Settings();

    // The pad set opened or saved last, empty for none.
    QString lastPadSet() const;
    void lastPadSet(const QString& fileName);
    // Voice leading on or off.
    bool voiceLeading() const;
    void voiceLeading(bool on);
    // The internal tempo in hundredths of a beat a minute ("play/tempo" keeps beats a minute,
    // 20 to 300; 120 where none or a bad value is kept).
    unsigned int tempo() const;
    void tempo(unsigned int hundredths);
    // The controller pads' velocity curve ("play/velocityCurve": linear, soft, hard or fixed;
    // linear where none or a bad value is kept).
    VelocityCurve::Kind velocityCurve() const;
    void velocityCurve(VelocityCurve::Kind kind);

    // Where the settings are kept.
    QString fileName() const { return _settings.fileName(); }
    // Written to the file now (it is written at quit and now and then anyway).
    void sync() { _settings.sync(); }

private:
    QSettings _settings;
};
