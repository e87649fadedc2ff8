#pragma once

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
    // Sustain held in the program ("Sustain holds chords"), off by default.
    bool sustain() const;
    void sustain(bool on);

    // Where the settings are kept.
    QString fileName() const { return _settings.fileName(); }
    // Written to the file now (it is written at quit and now and then anyway).
    void sync() { _settings.sync(); }

private:
    QSettings _settings;
};
