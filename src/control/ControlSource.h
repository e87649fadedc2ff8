#pragma once

#include <cstdint>
#include <string>

// A control on the input: a control change, a note or a program change, by its channel (0-15 here,
// shown 1-16) and number (0-127; programs shown 1-128). A value type.
struct ControlSource {
    enum Type : std::uint8_t { CC, NOTE, PROGRAM };
    static constexpr unsigned int TYPES = 3;

    Type type = CC;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;

    // As the console says it: "CC 20 on channel 1", "note 40 on channel 10", "program 5 on
    // channel 1".
    std::string text() const;
    // The file's name of the type: "cc", "note", "program".
    static const char* typeName(Type type);
    // The bit of the type in ControlCommandInfo::sources.
    static std::uint8_t bit(Type type) { return static_cast<std::uint8_t>(1u << type); }

    bool operator==(const ControlSource& other) const
    {
        return type == other.type && channel == other.channel && number == other.number;
    }
    bool operator!=(const ControlSource& other) const { return !(*this == other); }
};
