#pragma once

// What the transmission shows while it runs: a status line, a progress bar, and the failure
// messages. The progress window shows them (and pauses 100 ms so the line can be read, the windows
// painted); tests and benchmarks record them.

#include <exception>
#include <string>

namespace fotozam::transmission {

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
