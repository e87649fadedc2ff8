/*
 * Carries its own copies of the texts, so callers may pass temporaries, and can be caught as
 * std::exception.
 */
#pragma once

#include <exception>
#include <string>

// The error raised for an invalid value: "[Class]method() : message".
class ClassException : public std::exception {
public:
    ClassException(const char* className, const char* methodName, const char* message);
    ClassException(
        const std::string& className, const std::string& methodName, const std::string& message);
    ~ClassException() override;

    const char* what() const noexcept override;

private:
    std::string _className;
    std::string _methodName;
    std::string _message;
    // Owns the characters what() points to; that pointer dies with the exception.
    std::string _what;
};
