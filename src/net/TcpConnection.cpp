#include "net/TcpConnection.h"

#include "common/Files.h"
#include "net/NetError.h"
#include "net/Sockets.h"
#include "net/Tls.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace fotozam::net {
namespace {

using sockets::kNoSocket;
using sockets::kReadable;
using sockets::kWritable;

[[noreturn]] void throwSocketError(const char* what, int error = sockets::lastSocketError())
{
    throw NetError(std::string(what) + ": " + sockets::errorText(error));
}

[[noreturn]] void throwTlsError(const char* what)
{
    const unsigned long code = ERR_get_error();
    char text[256] = "the connection broke";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    throw NetError(std::string(what) + ": " + text);
}

// The readiness a TLS call that moved nothing waits for; 0 when it failed instead.
short tlsWaitFor(int sslError)
{
    return sslError == SSL_ERROR_WANT_READ ? kReadable : sslError == SSL_ERROR_WANT_WRITE ? kWritable : 0;
}

using Deadline = TcpConnection::Deadline;

// Each thread has its own: a session sent from a thread of its own stops at that thread's hook.
// Only what needs no destructor is thread_local: with mingw-w64, a thread's thread_local storage is
// freed before the destructors of its thread_local objects run. The hook lives in its ScopedWaitHook.
thread_local const std::function<void()>* waitHook = nullptr;
thread_local bool inWaitHook = false;
thread_local auto lastWaitHookCall = std::chrono::steady_clock::now();

// Calls the wait hook when one is set and its interval has passed since the last call.
void callWaitHookIfDue()
{
    if (!waitHook || inWaitHook)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastWaitHookCall < ScopedWaitHook::kWaitHookInterval)
        return;
    inWaitHook = true;
    try {
        (*waitHook)();
    } catch (...) {
        inWaitHook = false;
        throw;
    }
    inWaitHook = false;
    lastWaitHookCall = std::chrono::steady_clock::now();
}

int remainingMilliseconds(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1000 * 60 * 60));
}

// Whether the socket became ready before the deadline. With a wait hook, waits in short slices
// and calls it between them when due: on virtual machines a long sleep can wake up a hundred
// milliseconds late, a short one hardly ever (bench/UiStallBench.cpp). Readiness is looked at before
// the hook: a reply already there is taken, not lost to a stop asked meanwhile.
bool pollUntil(sockets::Socket socket, short readiness, Deadline deadline)
{
    constexpr int kHookedSliceMilliseconds = 5;
    for (int slice = 0;; slice = waitHook && !inWaitHook ? std::min(remainingMilliseconds(deadline), kHookedSliceMilliseconds)
                                                          : remainingMilliseconds(deadline)) {
        const int ready = sockets::waitFor(socket, readiness, slice);
        if (ready > 0)
            return true;
        if (ready < 0)
            throwSocketError("poll");
        callWaitHookIfDue();
        if (ready == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

// Connects a new non-blocking socket to one address by the deadline. The socket stays
// non-blocking: every wait on it is a poll with a limit.
sockets::Socket connectTo(const sockets::Address& address, Deadline deadline)
{
    const sockets::Socket socket = sockets::open(address.family);
    int error = sockets::beginConnect(socket, address);
    bool timedOut = false;
    if (error == 0) {
        try {
            timedOut = !pollUntil(socket, kWritable, deadline);
            if (!timedOut)
                error = sockets::pendingError(socket);
        } catch (...) {
            sockets::close(socket);
            throw;
        }
    }
    if (timedOut || error != 0) {
        sockets::close(socket);
        if (timedOut || sockets::isTimeout(error))
            throw TimeoutError("connect: " + (timedOut ? std::string("no answer within the time-out") : sockets::errorText(error)));
        throwSocketError("connect", error);
    }
    sockets::sendAtOnce(socket);
    return socket;
}

// One name resolution, shared by the thread that asks and the one that waits.
struct Resolution {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    sockets::Resolved resolved;
};

// The addresses of host by the deadline. An address needs no resolver and is read at once; a name
// is resolved on a thread of its own, which a resolver that never answers leaves behind, and the
// waiting thread calls the wait hook meanwhile.
std::vector<sockets::Address> resolve(const std::string& host, int port, Deadline deadline)
{
    sockets::Resolved numeric = sockets::resolve(host, port, true);
    if (!numeric.notAnAddress) {
        if (!numeric.error.empty())
            throw NetError(host + ": " + numeric.error);
        return numeric.addresses;
    }
    auto resolution = std::make_shared<Resolution>();
    std::thread([resolution, host, port] {
        sockets::Resolved resolved = sockets::resolve(host, port, false);
        const std::lock_guard lock(resolution->mutex);
        resolution->resolved = std::move(resolved);
        resolution->done = true;
        resolution->finished.notify_all();
    }).detach();
    constexpr std::chrono::milliseconds kSlice{5};
    for (;;) {
        {
            std::unique_lock lock(resolution->mutex);
            if (resolution->finished.wait_for(lock, kSlice, [&] { return resolution->done; })) {
                if (!resolution->resolved.error.empty())
                    throw NetError(host + ": " + resolution->resolved.error);
                return resolution->resolved.addresses;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw TimeoutError(host + ": the name was not resolved within the time-out");
        callWaitHookIfDue();
    }
}

} // namespace

void pauseLikeAWait(std::chrono::milliseconds duration)
{
    pollUntil(kNoSocket, 0, std::chrono::steady_clock::now() + duration);
}

ScopedWaitHook::ScopedWaitHook(std::function<void()> hook)
    : hook_(std::move(hook)), previous_(std::exchange(waitHook, hook_ ? &hook_ : nullptr))
{
}

ScopedWaitHook::~ScopedWaitHook()
{
    waitHook = previous_;
}

TcpConnection TcpConnection::connect(const std::string& host, int port, Milliseconds connectTimeout)
{
    const Deadline deadline = std::chrono::steady_clock::now() + connectTimeout;
    std::string lastError = host + ": no address";
    bool lastTimedOut = false;
    for (const sockets::Address& address : resolve(host, port, deadline)) {
        try {
            return TcpConnection(connectTo(address, deadline));
        } catch (const TimeoutError& error) {
            lastError = error.what();
            lastTimedOut = true;
        } catch (const NetError& error) {
            lastError = error.what();
            lastTimedOut = false;
        }
    }
    if (lastTimedOut)
        throw TimeoutError(lastError);
    throw NetError(lastError);
}

TcpConnection TcpConnection::connectToPeerPort(int port, Milliseconds connectTimeout) const
{
    const std::optional<sockets::Address> peer = sockets::peerAddressWithPort(fd_, port);
    if (!peer)
        throwSocketError("getpeername");
    return TcpConnection(connectTo(*peer, std::chrono::steady_clock::now() + connectTimeout));
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), ssl_(std::exchange(other.ssl_, nullptr)), buffer_(std::move(other.buffer_)),
      stallTimeout_(other.stallTimeout_), broken_(other.broken_)
{
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        ssl_ = std::exchange(other.ssl_, nullptr);
        buffer_ = std::move(other.buffer_);
        stallTimeout_ = other.stallTimeout_;
        broken_ = other.broken_;
    }
    return *this;
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::waitFor(short readiness, Deadline deadline) const
{
    return pollUntil(fd_, readiness, deadline);
}

template <typename Operation>
auto TcpConnection::breaksOnFailure(Operation operation, const bool* wrote)
{
    try {
        return operation();
    } catch (const NetError&) {
        broken_ = true;
        throw;
    } catch (...) {
        if (wrote && *wrote)
            broken_ = true;
        throw;
    }
}

void TcpConnection::startTls(const TlsContext& context, const std::string& hostName, Milliseconds timeout,
                             const TcpConnection* resumeFrom)
{
    if (!isOpen())
        throw NetError("Not connected");
    // A handshake half done leaves nothing to say goodbye through, whatever ended it.
    const bool halfDone = true;
    breaksOnFailure([&] {
        if (!buffer_.empty())
            throw NetError("TLS: the server sent more after its go-ahead, before the handshake");
        ssl_ = SSL_new(context.native());
        if (!ssl_ || SSL_set_fd(ssl_, static_cast<int>(fd_)) != 1)
            throwTlsError("TLS");
        // An address is checked as an address; a name is also sent, for servers of several names.
        X509_VERIFY_PARAM* check = SSL_get0_param(ssl_);
        if (X509_VERIFY_PARAM_set1_ip_asc(check, hostName.c_str()) != 1) {
            X509_VERIFY_PARAM_set1_host(check, hostName.c_str(), 0);
            SSL_set_tlsext_host_name(ssl_, hostName.c_str());
        }
        if (resumeFrom && resumeFrom->ssl_)
            if (SSL_SESSION* session = SSL_get1_session(resumeFrom->ssl_)) {
                SSL_set_session(ssl_, session);
                SSL_SESSION_free(session);
            }
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const int result = SSL_connect(ssl_);
            if (result == 1)
                return;
            const short wait = tlsWaitFor(SSL_get_error(ssl_, result));
            if (wait == 0) {
                const long verification = SSL_get_verify_result(ssl_);
                if ((SSL_get_verify_mode(ssl_) & SSL_VERIFY_PEER) && verification != X509_V_OK)
                    throw NetError(std::string("TLS: the server's certificate is refused: ")
                                   + X509_verify_cert_error_string(verification));
                throwTlsError("TLS handshake");
            }
            if (!waitFor(wait, deadline))
                throw TimeoutError("TLS handshake: no answer within the time-out");
        }
    }, &halfDone);
}

TcpConnection::Moved TcpConnection::receive(char* buffer, std::size_t size)
{
    if (!ssl_) {
        const long n = sockets::receive(fd_, buffer, size);
        if (n >= 0)
            return {n, 0};
        if (sockets::isRetry(sockets::lastSocketError()))
            return {-1, kReadable};
        throwSocketError("recv");
    }
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0)
        return {n, 0};
    const int error = SSL_get_error(ssl_, n);
    if (const short wait = tlsWaitFor(error))
        return {-1, wait};
    // A peer that closes without saying so in TLS has closed all the same.
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && sockets::lastSocketError() == 0))
        return {0, 0};
    throwTlsError("TLS read");
}

TcpConnection::Moved TcpConnection::transmit(const char* bytes, std::size_t size)
{
    if (!ssl_) {
        const long n = sockets::transmit(fd_, bytes, size);
        if (n >= 0)
            return {n, 0};
        if (sockets::isRetry(sockets::lastSocketError()))
            return {-1, kWritable};
        throwSocketError("send");
    }
    ERR_clear_error();
    const int n = SSL_write(ssl_, bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0)
        return {n, 0};
    if (const short wait = tlsWaitFor(SSL_get_error(ssl_, n)))
        return {-1, wait};
    throwTlsError("TLS write");
}

std::optional<std::string> TcpConnection::readLine(Deadline deadline, std::size_t maxLength)
{
    if (!isOpen())
        throw NetError("Not connected");
    return breaksOnFailure([&] { return takeLine(deadline, maxLength); });
}

std::optional<std::string> TcpConnection::takeLine(Deadline deadline, std::size_t maxLength)
{
    std::size_t scanned = 0;
    for (;;) {
        const auto end = buffer_.find('\n', scanned);
        const bool crBeforeEnd = end != std::string::npos ? end > 0 && buffer_[end - 1] == '\r'
                                                          : !buffer_.empty() && buffer_.back() == '\r';
        const std::size_t length = (end == std::string::npos ? buffer_.size() : end) - (crBeforeEnd ? 1 : 0);
        if (length > maxLength)
            throw LineTooLongError();
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, length);
            buffer_.erase(0, end + 1);
            return line;
        }
        scanned = buffer_.size();
        char chunk[4096];
        const Moved moved = receive(chunk, sizeof chunk);
        if (moved.count == 0)
            throw NetError("Connection closed by peer");
        if (moved.count > 0)
            buffer_.append(chunk, static_cast<std::size_t>(moved.count));
        else if (!waitFor(moved.waitFor, deadline)) {
            broken_ = true;
            return std::nullopt;
        }
    }
}

std::size_t TcpConnection::readSome(char* buffer, std::size_t size, Deadline deadline)
{
    if (!buffer_.empty()) {
        const std::size_t n = std::min(size, buffer_.size());
        std::memcpy(buffer, buffer_.data(), n);
        buffer_.erase(0, n);
        return n;
    }
    if (!isOpen())
        throw NetError("Not connected");
    return breaksOnFailure([&] {
        for (;;) {
            const Moved moved = receive(buffer, size);
            if (moved.count >= 0)
                return static_cast<std::size_t>(moved.count);
            if (!waitFor(moved.waitFor, deadline))
                throw TimeoutError("Timed out waiting for data");
        }
    });
}

void TcpConnection::writeAll(std::string_view bytes)
{
    if (!isOpen())
        throw NetError("Not connected");
    bool wrote = false;
    breaksOnFailure([&] {
        Deadline stalled = std::chrono::steady_clock::now() + stallTimeout_;
        while (!bytes.empty()) {
            const Moved moved = transmit(bytes.data(), bytes.size());
            if (moved.count > 0) {
                wrote = true;
                bytes.remove_prefix(static_cast<std::size_t>(moved.count));
                stalled = std::chrono::steady_clock::now() + stallTimeout_;
                if (!bytes.empty())
                    callWaitHookIfDue();
            } else if (!waitFor(moved.waitFor, stalled)) {
                throw TimeoutError("Timed out sending: the peer takes no data");
            }
        }
    }, &wrote);
}

// Through a 256 KiB buffer: on loopback this beat sendfile by a third, and both 64 KiB and 1 MiB
// buffers were slower (bench/ftp_bench.py).
std::size_t TcpConnection::sendFile(FileForReading& file, std::size_t size, const std::function<void(std::size_t)>& taken)
{
    if (!isOpen())
        throw NetError("Not connected");
    std::vector<char> buffer(256 * 1024);
    std::size_t sent = 0;
    while (sent < size) {
        const std::size_t n = file.read(buffer.data(), std::min(buffer.size(), size - sent));
        if (n == 0)
            return sent;
        writeAll(std::string_view(buffer.data(), n));
        sent += n;
        if (taken)
            taken(sent - std::min(sent, unsentBytes()));
        // Between pieces too: a fast network may never make a piece wait.
        callWaitHookIfDue();
    }
    return sent;
}

void TcpConnection::waitUntilTaken(std::size_t handedOver, const std::function<void(std::size_t)>& taken,
                                   const TcpConnection* answers)
{
    if (!isOpen())
        throw NetError("Not connected");
    breaksOnFailure([&] {
        // No event tells that the buffer emptied: it is looked at again after a pause that starts
        // short (a fast network empties it in microseconds, and each photo waits here once) and
        // grows to a few milliseconds. A reset leaves the count as it was, so the socket's error
        // is looked at too.
        constexpr auto kFirstLook = std::chrono::microseconds(20);
        constexpr auto kLongestLook = std::chrono::microseconds(5000);
        auto look = kFirstLook;
        std::size_t unsent = unsentBytes();
        Deadline stalled = std::chrono::steady_clock::now() + stallTimeout_;
        while (unsent > 0) {
            std::this_thread::sleep_for(look);
            look = std::min(look * 2, kLongestLook);
            callWaitHookIfDue();
            if (const int error = sockets::pendingError(fd_))
                throw NetError(sockets::errorText(error));
            if (answers && answers->inputWaiting())
                return;
            const std::size_t now = unsentBytes();
            if (now < unsent) {
                unsent = now;
                stalled = std::chrono::steady_clock::now() + stallTimeout_;
                if (taken)
                    taken(handedOver - std::min(handedOver, unsent));
            } else if (std::chrono::steady_clock::now() >= stalled) {
                throw TimeoutError("Timed out sending: the peer takes no data");
            }
        }
    });
}

std::size_t TcpConnection::unsentBytes() const
{
    return isOpen() ? sockets::unsentBytes(fd_) : 0;
}

std::string TcpConnection::localAddress() const
{
    return isOpen() ? sockets::localAddressText(fd_) : std::string();
}

bool TcpConnection::inputWaiting() const
{
    return isOpen() && (!buffer_.empty() || (ssl_ && SSL_pending(ssl_) > 0) || sockets::waitFor(fd_, kReadable, 0) > 0);
}

bool TcpConnection::peerClosed() const
{
    if (!isOpen())
        return true;
    if (!buffer_.empty() || (ssl_ && SSL_pending(ssl_) > 0))
        return false;
    if (sockets::waitFor(fd_, kReadable, 0) <= 0)
        return false;
    if (ssl_) {
        // What waits may be a record that is no data: the peer's close_notify, or a session ticket.
        char byte;
        ERR_clear_error();
        const int n = SSL_peek(ssl_, &byte, 1);
        const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, n);
        ERR_clear_error();
        return error != SSL_ERROR_NONE && error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
    }
    return sockets::peerHasClosed(fd_);
}

void TcpConnection::finish(Milliseconds timeout) noexcept
{
    if (!isOpen())
        return;
    const WithoutWaitHook cleanUp;
    endTls();
    sockets::endSending(fd_);
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    char dropped[4096];
    try {
        for (;;) {
            const Moved moved = receive(dropped, sizeof dropped);
            if (moved.count == 0 || (moved.count < 0 && !waitFor(moved.waitFor, deadline)))
                break;
        }
    } catch (const NetError&) {
        // The peer's reply says whether the data came; there is nothing more to read here.
    }
    close();
}

void TcpConnection::endTls() noexcept
{
    if (!ssl_)
        return;
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
}

void TcpConnection::close()
{
    endTls();
    if (isOpen())
        sockets::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

} // namespace fotozam::net
