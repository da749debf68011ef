#pragma once

// What a shell command prints on its standard output: for reading back what real servers received
// with Python's own libraries.

#include <array>
#include <cstdio>
#include <string>

namespace fotozam::test {

inline std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> chunk;
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe))
        out += chunk.data();
    if (pipe)
        ::pclose(pipe);
    return out;
}

} // namespace fotozam::test
