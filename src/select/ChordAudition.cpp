#include "select/ChordAudition.h"

#include "midi/NoteTracker.h"

ChordAudition::ChordAudition(NoteTracker& tracker)
    : _tracker(tracker)
    , _source(tracker.addSource())
{
}

ChordAudition::~ChordAudition()
{
    stop();
}

void ChordAudition::play(const std::vector<int>& notes, unsigned int velocity)
{
    _tracker.sound(_source, 0, velocity, notes);
}

void ChordAudition::stop()
{
    _tracker.release(_source);
}

bool ChordAudition::sounding() const
{
    return _tracker.sounding(_source);
}
