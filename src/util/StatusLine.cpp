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

std::string StatusLine::before(Field which) const
{
    std::string line;
    if (_fields[which].empty())
        return line;
    for (std::size_t f = 0; f < which; ++f)
        if (!_fields[f].empty())
            line += _fields[f] + SEPARATOR;
    return line;
}

std::string StatusLine::text(Clock::time_point now) const
{
    std::string line;
    const auto append = [&line](const std::string& part) {
        if (part.empty())
            return;
        if (!line.empty())
            line += SEPARATOR;
        line += part;
    };
    for (const std::string& f : _fields)
        append(f);
    append(message(now));
    return line;
}
