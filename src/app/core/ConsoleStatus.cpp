/*
 * Builds one text line from the key state, the status fields and the suggestion mode, and writes
 * it to a stream. Setters and key state notifications all end in update(), which stays silent
 * until start() and then prints only a line that differs from the last.
 */
#include "app/core/ConsoleStatus.h"

#include "key/KeyState.h"

#include <ostream>

ConsoleStatus::ConsoleStatus(std::ostream& out)
    : _out(out)
    , _suggestMode(SuggestMode::TONAL)
    , _started(false)
{
    KeyState::INSTANCE()->addListener(this);
}

ConsoleStatus::~ConsoleStatus()
{
    KeyState::INSTANCE()->removeListener(this);
}

void ConsoleStatus::field(StatusLine::Field field, const std::string& text)
{
    if (_status.field(field, text))
        update();
}

void ConsoleStatus::suggestMode(SuggestMode mode)
{
    _suggestMode = mode;
    update();
}

void ConsoleStatus::handleKeyStateChanged()
{
    update();
}

void ConsoleStatus::start()
{
    _started = true;
    update();
}

void ConsoleStatus::update()
{
    if (!_started)
        return;
    const KeyState* key = KeyState::INSTANCE();
    std::string line = key->keyText() + StatusLine::SEPARATOR + key->modeText();
    // The fields only: a message is a console line of its own already.
    const std::string fields = _status.text(StatusLine::Clock::time_point {});
    if (!fields.empty())
        line += StatusLine::SEPARATOR + fields;
    line += StatusLine::SEPARATOR + std::string(suggestModeLabel(_suggestMode));
    // Callers may set the same values on every timer tick; comparing the finished line keeps such
    // repeats off the console.
    if (line == _printed)
        return;
    _printed = line;
    _out << line << std::endl;
}
