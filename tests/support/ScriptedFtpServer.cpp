/*
 * Answers one FTP session at a time with handlers registered on the ScriptedServer base. Each
 * session's working directory is kept by socket descriptor, and uploaded bytes are stored twice,
 * by bare name and by full path. PASV creates a fresh data Listener that LIST, MLSD and APPE then
 * accept on, so each of those needs a PASV before it or is answered 425. Most fault switches are
 * atomics consumed with exchange, so they act on one upload only. readRate_, refuseData_ and the
 * parentheses switch stay set. filesMutex_ guards the maps, directories and passive host, because
 * handlers run on the server thread while the test reads them.
 */
#include "support/ScriptedFtpServer.h"

#include <chrono>
#include <thread>

namespace fotozam::test {
namespace {

// Everything until the peer closes, taken no faster than bytesPerSecond.
std::string readPaced(ServerSocket& data, std::size_t bytesPerSecond)
{
    const auto start = std::chrono::steady_clock::now();
    std::string bytes;
    // readBytes(1) hands over everything buffered, possibly many bytes, so pacing is per chunk.
    // After 500 bytes at 1000 bytes a second it sleeps until 0.5 s after start. An empty piece
    // means the peer closed or 5 s passed without data.
    for (std::string piece = data.readBytes(1); !piece.empty(); piece = data.readBytes(1)) {
        bytes += piece;
        std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(bytes.size()) / bytesPerSecond));
    }
    return bytes;
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer() : ScriptedServer("220 Scripted FTP ready")
{
    on("USER", [this](ServerSocket& session, const std::string&) {
        // A new session starts at the root, whichever socket number it has.
        std::lock_guard lock(filesMutex_);
        directories_[session.descriptor()] = "";
        session.reply("331 Password required");
    });
    on("PASS", "230 Logged in");
    on("FEAT", "211-Features:\r\n PASV\r\n SIZE\r\n211 End");
    on("TYPE", "200 Type set to I");
    on("SYST", "215 UNIX Type: L8");
    on("MKD", [](ServerSocket& session, const std::string& name) { session.reply("257 \"" + name + "\" created"); });
    on("CWD", [this](ServerSocket& session, const std::string& name) {
        std::lock_guard lock(filesMutex_);
        std::string& directory = directories_[session.descriptor()];
        // An absolute "/" becomes the root "" and "/order" stays "/order". A relative "photos"
        // from "/order" gives "/order/photos", and a relative "order" from the root gives
        // "/order".
        directory = name.starts_with("/") ? (name == "/" ? "" : name) : directory + "/" + name;
        session.reply("250 Directory changed");
    });
    on("CDUP", [this](ServerSocket& session, const std::string&) {
        std::lock_guard lock(filesMutex_);
        std::string& directory = directories_[session.descriptor()];
        // "/order/photos" becomes "/order", and "/order" becomes the root "". At the root, rfind
        // finds nothing and the directory stays "".
        directory = directory.substr(0, directory.rfind('/') == std::string::npos ? 0 : directory.rfind('/'));
        session.reply("250 Directory changed");
    });
    on("PWD", [this](ServerSocket& session, const std::string&) {
        std::lock_guard lock(filesMutex_);
        const std::string& directory = directories_[session.descriptor()];
        session.reply("257 \"" + (directory.empty() ? std::string("/") : directory) + "\" is the current directory");
    });
    on("QUIT", [](ServerSocket& session, const std::string&) {
        session.reply("221 Goodbye");
        session.close();
    });
    on("SIZE", [this](ServerSocket& session, const std::string& name) {
        // Only a PASV already read into the buffer right after this SIZE line counts. A later PASV
        // goes through the table as usual.
        const bool passiveBehind = session.buffered().starts_with("PASV\r\n");
        // The exchange makes the configured answer apply to one such PASV; later ones are answered
        // as any other.
        const PassiveWithSize how = passiveBehind ? passiveWithSize_.exchange(PassiveWithSize::AsAnyOther)
                                                  : PassiveWithSize::AsAnyOther;
        if (passiveBehind)
            ++passivesWithSize_;
        if (how == PassiveWithSize::First) {
            // The PASV line is taken out of the buffer here and recorded as serve would record it.
            // It is answered through handlerFor, so a queued once() entry wins, and its 227 goes
            // out before the 213.
            record(*session.readLine());
            handlerFor("PASV")(session, "");
        }
        {
            std::lock_guard lock(filesMutex_);
            const auto file = filesByPath_.find(pathOf(session, name));
            session.reply(file == filesByPath_.end() ? "550 No such file" : "213 " + std::to_string(file->second.size()));
        }
        // Here the PASV line is consumed so that serve never dispatches it. Refused answers 500,
        // Unanswered sends nothing, and in both cases no new data listener is made.
        if (how == PassiveWithSize::Refused || how == PassiveWithSize::Unanswered) {
            record(*session.readLine());
            if (how == PassiveWithSize::Refused)
                session.reply("500 Unknown command");
        }
    });
    on("DELE", [this](ServerSocket& session, const std::string& name) {
        std::lock_guard lock(filesMutex_);
        // The bare-name entry is erased regardless; the reply depends only on whether the path
        // entry existed.
        files_.erase(name);
        session.reply(filesByPath_.erase(pathOf(session, name)) ? "250 Deleted" : "550 No such file");
    });
    // The files of the session's directory, as "ls -l" and MLSD write them.
    const auto listing = [this](bool mlsd) {
        return [this, mlsd](ServerSocket& session, const std::string&) {
            // Accepts on the listener the last PASV made. Without a PASV, or when the client never
            // connects, the reply is 425.
            auto data = dataListener_ ? dataListener_->accept() : std::nullopt;
            if (!data) {
                session.reply("425 Can't open data connection");
                return;
            }
            session.reply("150 Here comes the directory listing");
            std::string lines;
            {
                std::lock_guard lock(filesMutex_);
                const std::string prefix = pathOf(session, "");
                for (const auto& [path, bytes] : filesByPath_) {
                    // Lists direct children only. With the session in "/order" the prefix is
                    // "/order/", so "/order/a.jpg" is listed but "/order/sub/b.jpg" and
                    // "/other/c.jpg" are not.
                    if (!path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos)
                        continue;
                    const std::string size = std::to_string(bytes.size());
                    const std::string name = path.substr(prefix.size());
                    lines += mlsd ? "type=file;size=" + size + ";modify=20261214090100; " + name + "\r\n"
                                  : "-rw-r--r--    1 ftp      ftp      " + size + " Dec 14 09:01 " + name + "\r\n";
                }
            }
            // Closing the data connection marks the end of the listing before the 226 on the
            // control connection.
            data->send(lines);
            data->close();
            session.reply("226 Directory send OK");
        };
    };
    on("LIST", listing(false));
    on("MLSD", listing(true));
    on("PASV", [this](ServerSocket& session, const std::string&) {
        // Replacing the unique_ptr destroys and so closes any listener an earlier PASV left.
        dataListener_ = std::make_unique<Listener>();
        const int port = dataListener_->port();
        // Closed before the reply goes out, so that the client's connection is refused for sure.
        if (refuseData_)
            dataListener_->close();
        std::lock_guard lock(filesMutex_);
        // The port is split into high and low bytes: 50123 gives "195,203", because 195*256+203 =
        // 50123.
        const std::string numbers = passiveHost_ + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
        session.reply(passiveWithoutParentheses_ ? "227 Entering Passive Mode " + numbers
                                                 : "227 Entering Passive Mode (" + numbers + ")");
    });
    on("APPE", [this](ServerSocket& session, const std::string& name) {
        {
            std::lock_guard lock(filesMutex_);
            // A refusal comes before any accept, so the client's data connection is never taken.
            if (name == refusedName_) {
                session.reply("553 Not allowed");
                return;
            }
        }
        auto data = dataListener_ ? dataListener_->accept() : std::nullopt;
        if (!data) {
            session.reply("425 Can't open data connection");
            return;
        }
        session.reply("150 Opening BINARY mode data connection");
        if (stallData_.exchange(false)) {
            // Holds the data unread until the client gives up and says what it does next.
            if (const auto next = session.readLine())
                record(*next);
            session.reply("426 Transfer aborted");
            return;
        }
        if (const Abort abort = abortUnread_.exchange(Abort::None); abort != Abort::None) {
            // The client has handed its bytes over by the time they fill this end's queue.
            while (loopback::waitingBytes(data->descriptor()) < 64 * 1024 && loopback::readable(data->descriptor(), 5000)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (abort == Abort::Reset)
                data->close();
            session.reply("426 Connection closed; transfer aborted");
            if (abort == Abort::KeepOpen)
                loopback::readable(session.descriptor(), 5000);
            return;
        }
        if (closeDuringTransfer_.exchange(false)) {
            // Keeps whatever the first fill brought, which may be more than one byte.
            const std::string first = data->readBytes(1);
            {
                std::lock_guard lock(filesMutex_);
                files_[name] += first;
                filesByPath_[pathOf(session, name)] += first;
            }
            data->close();
            // With the session closed, serve's loop ends on isOpen.
            session.close();
            return;
        }
        // readAll reads until the client closes the data connection or stays silent 5 s, so the
        // close marks the upload's end.
        std::string bytes = readRate_ ? readPaced(*data, readRate_) : data->readAll();
        {
            std::lock_guard lock(filesMutex_);
            // Appends, so a second APPE of the same name extends the stored bytes in both maps.
            files_[name] += bytes;
            filesByPath_[pathOf(session, name)] += bytes;
        }
        session.reply("226 Transfer complete");
    });
}

void ScriptedFtpServer::setPassiveHost(std::string host)
{
    std::lock_guard lock(filesMutex_);
    passiveHost_ = std::move(host);
}

std::string ScriptedFtpServer::pathOf(const ServerSocket& session, const std::string& name) const
{
    const auto directory = directories_.find(session.descriptor());
    // The root "" with "a.jpg" gives "/a.jpg", and "/order" gives "/order/a.jpg". An empty name
    // gives "/order/", the prefix the listing uses. A session without USER counts as the root.
    return (directory == directories_.end() ? "" : directory->second) + "/" + name;
}

std::map<std::string, std::string> ScriptedFtpServer::filesByPath() const
{
    std::lock_guard lock(filesMutex_);
    // Returns a copy taken under the lock, so the test can read it while the server thread writes.
    return filesByPath_;
}

std::map<std::string, std::string> ScriptedFtpServer::files() const
{
    std::lock_guard lock(filesMutex_);
    return files_;
}

} // namespace fotozam::test
