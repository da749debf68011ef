#pragma once

// The program's failures. Every failing operation throws one of these; the Qt layer catches them
// where it reports to the customer and turns them into the fixed Polish messages.

#include <stdexcept>
#include <string>

namespace fotozam {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file that could not be written; the message is "Unable to write to <full path>".
class IniWriteError : public Error {
public:
    explicit IniWriteError(const std::string& path);
};

} // namespace fotozam
