/*
 * Joins the three texts into one message at construction, so what() only returns stored text and
 * cannot throw.
 */
#include "pad/midi/ClassException.h"

// No argument may be null: each is made into a std::string first.
ClassException::ClassException(const char* className, const char* methodName, const char* message)
    : ClassException(std::string(className), std::string(methodName), std::string(message))
{
}

ClassException::ClassException(
    const std::string& className, const std::string& methodName, const std::string& message)
    : _className(className)
    , _methodName(methodName)
    , _message(message)
    , _what("[" + className + "]" + methodName + "() : " + message)
{
}

ClassException::~ClassException() = default;

const char* ClassException::what() const noexcept
{
    return _what.c_str();
}
