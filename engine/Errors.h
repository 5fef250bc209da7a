#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// Every error the program raises derives from Error. what() is the message
// without a closing period; the frame's error box adds one where it belongs.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EInvalidOp : public Error {
public:
    EInvalidOp() : Error("Invalid floating point operation") {}
};

class EZeroDivide : public Error {
public:
    EZeroDivide() : Error("Floating point division by zero") {}
};

class EOverflow : public Error {
public:
    EOverflow() : Error("Floating point overflow") {}
};

class ERangeError : public Error {
public:
    ERangeError() : Error("Range check error") {}
};

class EConvertError : public Error {
public:
    explicit EConvertError(const std::string& text) : Error("'" + text + "' is not a valid floating point value") {}
};

}  // namespace korvel
