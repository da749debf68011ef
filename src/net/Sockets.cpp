/*
 * Turns the system's resolver and address calls into the Address and Resolved values the socket
 * layer hands around, for POSIX and Windows alike. resolve copies each getaddrinfo result into a
 * fixed 128-byte Address. peerAddressWithPort and localAddressText read the two ends of a
 * connected socket. hostName falls back to "localhost".
 */
#include "net/Sockets.h"

#include "SystemSockets.h"

#include <algorithm>
#include <cstring>

namespace fotozam::net::sockets {
namespace {

system::Native nativeOf(Socket socket)
{
    return static_cast<system::Native>(socket);
}

} // namespace

Resolved resolve(const std::string& host, int port, bool numericOnly)
{
    startUsingSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* found = nullptr;
    // The port goes in as decimal service text (25 becomes "25"). With AF_UNSPEC, both IPv4 and
    // IPv6 results come back, in the resolver's order.
    const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    Resolved resolved;
    if (result != 0) {
        // With numericOnly, EAI_NONAME means the host is a name rather than an address. Any other
        // failure leaves notAnAddress false, so the caller reports the error instead of asking the
        // full resolver.
        resolved.notAnAddress = numericOnly && result == EAI_NONAME;
        resolved.error = system::resolverErrorText(result);
        return resolved;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        Address address;
        // The length is clamped to the buffer, so the memcpy below cannot write past the 128
        // bytes.
        address.length = static_cast<int>(std::min<std::size_t>(a->ai_addrlen, address.bytes.size()));
        address.family = a->ai_family;
        std::memcpy(address.bytes.data(), a->ai_addr, static_cast<std::size_t>(address.length));
        resolved.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return resolved;
}

std::optional<Address> peerAddressWithPort(Socket socket, int port)
{
    Address address;
    auto* peer = reinterpret_cast<sockaddr_storage*>(address.bytes.data());
    system::Length length = sizeof(sockaddr_storage);
    if (::getpeername(nativeOf(socket), reinterpret_cast<sockaddr*>(peer), &length) != 0)
        return std::nullopt;
    if (peer->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(peer)->sin6_port = htons(static_cast<std::uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(peer)->sin_port = htons(static_cast<std::uint16_t>(port));
    address.length = static_cast<int>(length);
    address.family = peer->ss_family;
    return address;
}

std::string localAddressText(Socket socket)
{
    sockaddr_storage local{};
    system::Length length = sizeof local;
    char text[NI_MAXHOST] = {};
    // NI_NUMERICHOST gives the address as text without a reverse lookup. Either call failing gives
    // an empty string.
    if (::getsockname(nativeOf(socket), reinterpret_cast<sockaddr*>(&local), &length) != 0
        || ::getnameinfo(reinterpret_cast<sockaddr*>(&local), length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

std::string hostName()
{
    startUsingSockets();
    char name[256] = {};
    // Passing size - 1 keeps the last, zeroed byte as the terminator even when a long name is cut
    // off. An empty name also falls back to "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

} // namespace fotozam::net::sockets
