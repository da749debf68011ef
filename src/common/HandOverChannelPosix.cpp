/*
 * Chooses a Unix socket path in a folder that only this effective user owns and can write. It
 * tries $XDG_RUNTIME_DIR first, then a per-user folder under the system's temporary folder, then
 * one under /tmp. The peer of a connected socket is checked through SO_PEERCRED.
 */
#include "common/HandOverChannel.h"

#include <cstdlib>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam::hand_over {
namespace {

// A socket's path must fit sockaddr_un's 108 bytes with its end.
constexpr std::size_t kLongestSocketPath = 100;

bool onlyThisUserWrites(const std::string& folder)
{
    struct stat status {};
    // lstat does not follow links, so a symbolic link to a directory is refused. The mask 022
    // tests the group and other write bits.
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
           && (status.st_mode & 022) == 0;
}

std::string socketIn(const std::string& folder, const std::string& key)
{
    const std::string path = folder + "/fotozam-" + key;
    // The path must fit the length limit and the folder must pass the owner check. Otherwise the
    // result is empty and the next place is tried.
    return path.size() <= kLongestSocketPath && onlyThisUserWrites(folder) ? path : std::string();
}

std::string ownTemporaryFolder(const std::string& temporary)
{
    const std::string folder = temporary + "/fotozam-" + std::to_string(::geteuid());
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

} // namespace

std::string channelName(const std::string& key)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        if (std::string path = socketIn(runtime, key); !path.empty())
            return path;
    std::error_code error;
    const std::string temporary = std::filesystem::temp_directory_path(error).string();
    if (!error)
        if (std::string path = socketIn(ownTemporaryFolder(temporary), key); !path.empty())
            return path;
    // This is empty when even /tmp yields no folder that passes the check.
    return socketIn(ownTemporaryFolder("/tmp"), key);
}

bool servedByThisUser(std::intptr_t descriptor)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the credentials of the process at the other end, and only its user id is
    // compared.
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::geteuid();
}

} // namespace fotozam::hand_over
