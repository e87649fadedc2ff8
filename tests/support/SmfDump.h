#pragma once

// A Standard MIDI File as an independent reader sees it: tests/support/smfdump.py reads it with
// Debian's python3-mido and prints what it found, and this parses that. Where python3-mido is
// missing, ok() is false and error() says so (scripts/install-deps installs it).

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

class SmfDump {
public:
    struct Event {
        int track = 0;
        long tick = 0;
        // From tick 0, through the file's own tempo events.
        double seconds = 0;
        std::string kind;
        std::vector<long> values;
        std::string text;
    };

    explicit SmfDump(const std::string& path)
    {
        const std::string command
            = "/usr/bin/python3 " PALLOMEX_ROOT "/tests/support/smfdump.py '" + path + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            _error = "cannot run the reader";
            return;
        }
        std::string output;
        std::array<char, 4096> buffer {};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
            output += buffer.data();
        const int status = ::pclose(pipe);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            _error = "the reader failed: " + output;
            return;
        }
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
            parse(line);
        if (_tracks < 0)
            _error = "no header: " + output;
    }

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    int format() const { return _format; }
    int ticksPerBeat() const { return _ticks; }
    int tracks() const { return _tracks; }
    const std::vector<Event>& events() const { return _events; }
    // The events of one track, in file order.
    std::vector<Event> track(int number) const
    {
        std::vector<Event> chosen;
        for (const Event& e : _events)
            if (e.track == number)
                chosen.push_back(e);
        return chosen;
    }
    // The markers' texts, in file order: the pad hits' labels.
    std::vector<std::string> markers() const
    {
        std::vector<std::string> texts;
        for (const Event& e : of("marker"))
            texts.push_back(e.text);
        return texts;
    }
    // The events of a kind, in file order.
    std::vector<Event> of(const std::string& kind) const
    {
        std::vector<Event> chosen;
        for (const Event& e : _events)
            if (e.kind == kind)
                chosen.push_back(e);
        return chosen;
    }

private:
    void parse(const std::string& line)
    {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "header") {
            words >> _format >> _ticks >> _tracks;
            return;
        }
        if (first != "event")
            return;
        Event event;
        words >> event.track >> event.tick >> event.seconds >> event.kind;
        std::string word;
        while (words >> word) {
            if (word == "|") {
                std::getline(words, event.text);
                if (!event.text.empty() && event.text[0] == ' ')
                    event.text.erase(0, 1);
                break;
            }
            event.values.push_back(std::stol(word));
        }
        _events.push_back(event);
    }

    std::string _error;
    int _format = -1;
    int _ticks = -1;
    int _tracks = -1;
    std::vector<Event> _events;
};
