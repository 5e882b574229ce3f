#pragma once

#include <stdexcept>
#include <string>

namespace ardela::foundation {

// Base of every exception the system raises: a message in the system's own words and a code.
// Each module derives its own class (ErrorArdeLa, EBloqueFileException, EQDConnection, …).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, int code = 0) : std::runtime_error(message), code_(code) {}

    int code() const noexcept { return code_; }

private:
    int code_;
};

// A text that does not convert to the asked type.
class EConvertError : public Error {
public:
    using Error::Error;
};

} // namespace ardela::foundation
