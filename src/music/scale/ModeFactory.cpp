/*
 * Builds one object per scale mode on first use and steps through the mode names in a ring.
 */
#include "music/scale/ModeFactory.h"

#include "music/scale/LydianMode.h"
#include "music/scale/MajorMode.h"
#include "music/scale/MinorHMode.h"
#include "music/scale/MinorMode.h"

ModeFactory* ModeFactory::_singleton = nullptr;

ModeFactory* ModeFactory::INSTANCE()
{
    // A function-local static makes first use thread-safe; _singleton mirrors it.
    static ModeFactory* instance = _singleton = new ModeFactory();
    return instance;
}

ModeFactory::ModeFactory()
{
    initialize();
}

void ModeFactory::initialize()
{
    // Must stay in enumerator order, since getScaleMode() uses the name as an index.
    _modes = { new MajorMode(), new MinorMode(), new MinorHMode(), new LydianMode() };
}

ScaleModeName ModeFactory::nextMode(ScaleModeName n)
{
    return static_cast<ScaleModeName>((n + 1) % 4);
}

ScaleModeName ModeFactory::prevMode(ScaleModeName n)
{
    // MAJOR is 0, so subtracting 1 would leave the enum.
    return n == MAJOR ? LYDIAN : static_cast<ScaleModeName>(n - 1);
}
