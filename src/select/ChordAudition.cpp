/*
 * Plays and stops one chord at a time through a note source added at construction; a flag turns a
 * stop with nothing sounding into a no-op.
 */
#include "select/ChordAudition.h"

#include "midi/NoteSources.h"

ChordAudition::ChordAudition(NoteSources& sources)
    : _sources(sources)
    , _source(sources.addSource())
    , _sounding(false)
{
}

ChordAudition::~ChordAudition()
{
    stop();
}

void ChordAudition::play(const std::vector<int>& notes, unsigned int velocity)
{
    _sources.soundSource(_source, _channel, velocity, notes);
    _sounding = true;
}

void ChordAudition::stop()
{
    if (!_sounding)
        return;
    _sources.releaseSource(_source);
    _sounding = false;
}
