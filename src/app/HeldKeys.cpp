/*
 * Sorts raw key events into real presses and releases and drops auto-repeat. A code enters _down
 * on its press and stays there until its release is reported, also while that release waits in
 * _heldBack. The caller acts on the due list before the returned bool, and has to call due() once
 * nextDue() has passed, or a lone release waits for the next key event.
 */
#include "app/HeldKeys.h"

#include <algorithm>

HeldKeys::HeldKeys(bool detectable)
    : _detectable(detectable)
{
}

bool HeldKeys::down(std::uint32_t code) const
{
    return std::find(_down.begin(), _down.end(), code) != _down.end();
}

void HeldKeys::releaseOthers(std::uint32_t code, std::vector<Release>& due)
{
    for (auto it = _heldBack.begin(); it != _heldBack.end();) {
        if (it->release.code == code) {
            ++it;
            continue;
        }
        due.push_back(it->release);
        _down.erase(std::remove(_down.begin(), _down.end(), it->release.code), _down.end());
        it = _heldBack.erase(it);
    }
}

bool HeldKeys::press(std::uint32_t code, unsigned long time, std::vector<Release>& due)
{
    if (code == 0)
        return true;
    releaseOthers(code, due);
    const auto held = std::find_if(_heldBack.begin(), _heldBack.end(),
        [code](const Held& h) { return h.release.code == code; });
    if (held != _heldBack.end()) {
        // A release at 500 and a press at 500 cancel out, and the code never left _down. With the
        // press at 530 the release was real: it is reported, the code leaves _down, and the press
        // counts as new below.
        const bool repeat = held->release.time == time;
        if (!repeat) {
            due.push_back(held->release);
            _down.erase(std::remove(_down.begin(), _down.end(), code), _down.end());
        }
        _heldBack.erase(held);
        if (repeat)
            return false;
    }
    if (down(code))
        return false;
    _down.push_back(code);
    return true;
}

bool HeldKeys::release(int key, std::uint32_t code, unsigned long time, Clock::time_point now,
    std::vector<Release>& due)
{
    if (code == 0)
        return true;
    releaseOthers(code, due);
    if (!down(code))
        return false;
    if (!_detectable) {
        // The code stays in _down meanwhile, so a repeat's press still finds its key held.
        _heldBack.push_back({ { key, code, time }, now + HOLD_BACK });
        return false;
    }
    _down.erase(std::remove(_down.begin(), _down.end(), code), _down.end());
    return true;
}

std::vector<HeldKeys::Release> HeldKeys::due(Clock::time_point now)
{
    std::vector<Release> ready;
    for (auto it = _heldBack.begin(); it != _heldBack.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        ready.push_back(it->release);
        _down.erase(std::remove(_down.begin(), _down.end(), it->release.code), _down.end());
        it = _heldBack.erase(it);
    }
    return ready;
}

HeldKeys::Clock::time_point HeldKeys::nextDue() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const Held& h : _heldBack)
        next = std::min(next, h.due);
    return next;
}

void HeldKeys::clear()
{
    _down.clear();
    _heldBack.clear();
}
