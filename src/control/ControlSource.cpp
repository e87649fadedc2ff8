/*
 * Words a control for messages and names its type for the controls file; a program sent as 4 reads
 * "program 5".
 */
#include "control/ControlSource.h"

std::string ControlSource::text() const
{
    const char* names[TYPES] = { "CC ", "note ", "program " };
    const unsigned int shown = type == PROGRAM ? number + 1u : number;
    return names[type] + std::to_string(shown) + " on channel " + std::to_string(channel + 1u);
}

const char* ControlSource::typeName(Type type)
{
    const char* names[TYPES] = { "cc", "note", "program" };
    return names[type < TYPES ? type : 0];
}
