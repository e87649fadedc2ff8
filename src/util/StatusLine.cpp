/*
 * Stores the fields and one message, and builds the line on request. No timer runs: a message is
 * kept with its end time, and each reader compares that with the time it passes in.
 */
#include "util/StatusLine.h"

bool StatusLine::field(Field which, const std::string& text)
{
    if (_fields[which] == text)
        return false;
    _fields[which] = text;
    return true;
}

bool StatusLine::message(const std::string& text, Clock::time_point now)
{
    // Compared before the overwrite, and with what shows at now: repeating a visible message
    // returns false yet extends its time, while repeating an expired one returns true.
    const bool changed = message(now) != text;
    _message = text;
    _messageEnds = text.empty() ? Clock::time_point {} : now + MESSAGE_TIME;
    return changed;
}

std::string StatusLine::message(Clock::time_point now) const
{
    return now < _messageEnds ? _message : std::string();
}

StatusLine::Clock::time_point StatusLine::messageEnds() const
{
    return _message.empty() ? Clock::time_point::max() : _messageEnds;
}

std::string StatusLine::text(Clock::time_point now) const
{
    // FIELD_COUNT equals no field's index, so nothing is left out.
    return text(now, FIELD_COUNT);
}

std::string StatusLine::text(Clock::time_point now, Field without) const
{
    std::string line;
    const auto append = [&line](const std::string& part) {
        if (part.empty())
            return;
        if (!line.empty())
            line += SEPARATOR;
        line += part;
    };
    for (std::size_t f = 0; f < FIELD_COUNT; ++f)
        if (f != without)
            append(_fields[f]);
    append(message(now));
    return line;
}
