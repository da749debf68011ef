#pragma once

// Where the copy of the program that owns a folder hears later starts, and how a start makes sure it
// talks to its own user's copy: the files it hands over are private paths.

#include <cstdint>
#include <string>

namespace fotozam::hand_over {

// The local server name for key (letters and digits) in a place only this user can create it: on
// Linux a socket in $XDG_RUNTIME_DIR, else in a folder of the user's own under the temporary folder
// (made 0700, used only when it is the user's and nobody else can write it); on Windows a pipe whose
// name carries the user's SID. Empty when no such place can be had.
std::string channelName(const std::string& key);

// Whether the process at the other end of a connected local socket (QLocalSocket's descriptor: a
// socket on Linux, a pipe handle on Windows) runs as this user.
bool servedByThisUser(std::intptr_t descriptor);

} // namespace fotozam::hand_over
