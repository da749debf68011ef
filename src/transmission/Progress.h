#pragma once

// What the transmission shows while it runs: a status line, a progress bar, and the failure
// messages. The progress window shows them, each line for 100 ms at least, without holding the
// order up; tests and benchmarks record them.

#include <cstdint>
#include <exception>
#include <string>

namespace fotozam::transmission {

// The customer stopped the order. Thrown from a wait (the wait hook) and passed through every
// transmission step: no handler of errors takes it, which is why it is no std::exception. The
// connections are left as on any failure, logging out; what was sent stays on the server.
struct Cancelled {};

// Where the upload stands: the photo under way (from 1) of photos, and the bytes of all photos
// on the server so far of their total.
struct OrderBytes {
    int photo = 0;
    int photos = 0;
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    // Every session that sends waits to connect again: no byte moves, and no speed means anything.
    bool waiting = false;
};

class Progress {
public:
    virtual ~Progress() = default;

    // The status line.
    virtual void status(const std::string& text) = 0;
    // The status line before one photo's upload; steps the bar by one.
    virtual void fileStatus(const std::string& text) = 0;
    // The bar from 0 to maximum, at 0.
    virtual void resetBar(int maximum) = 0;
    virtual void stepBar() = 0;
    // Told as the photos' bytes go, after every piece; from then on the bar follows the bytes.
    virtual void bytes(const OrderBytes&) {}
    // A message box without title, with the error icon and OK; returns once it is closed. The detail
    // (the file or directory concerned and the server's reply) is there for the laboratory's
    // support, behind the box's details.
    virtual void failure(const std::string& message, const std::string& detail) = 0;
};

// What a step concerned when it was a server: "Serwer: ftp.fotolab.example:21".
inline std::string serverConcerned(const std::string& host, int port)
{
    return "Serwer: " + host + ":" + std::to_string(port);
}

// A failure's detail: what the step concerned ("Plik: /home/ola/a.jpg"), then the cause, the
// server's reply or the system's message.
inline std::string failureDetail(const std::string& concerned, const std::exception& cause)
{
    return concerned + "\n" + cause.what();
}

} // namespace fotozam::transmission
