#pragma once

// What Python's email package (policy default) reads from a message a real server received, one
// field a line: From, To, Reply-To and Sender as "Header|display name|address", "Subject|…", then
// the body.

#include <array>
#include <cstdio>
#include <string>

namespace fotozam::test {

inline std::string readBackMail(const std::string& path)
{
    const std::string command =
        "/usr/bin/python3 -c \"import email, email.policy, sys\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "for h in ('From', 'To', 'Reply-To', 'Sender'):\n"
        "    a = m[h].addresses[0]; print(h, a.display_name, a.addr_spec, sep='|')\n"
        "print('Subject', m['Subject'], sep='|')\n"
        "print(m.get_content(), end='')\" "
        + path;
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
