// A link with a delay, for the benchmarks: two TUN devices whose packets it hands to each other,
// each after half the round-trip time, so that TCP on either side sees the real round trip, slow
// start included. The benchmark moves each device into a network namespace of its own, gives them
// addresses and limits the rate with tc.
//
//   delay_link DEVICE_A DEVICE_B ROUND_TRIP_MICROSECONDS
//
// Prints "ready" once both devices exist, and runs until its standard input is closed.

#include <linux/if.h>
#include <linux/if_tun.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int openTun(const char* name)
{
    const int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Packet {
    Clock::time_point due;
    std::vector<char> bytes;
};

// Packets read from one device, each written to the other when it is due.
struct Direction {
    int from;
    int to;
    std::deque<Packet> waiting;

    void take(Clock::duration delay)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            if (got <= 0)
                return;
            waiting.push_back({Clock::now() + delay, std::vector<char>(buffer, buffer + got)});
        }
    }

    void pass(Clock::time_point now)
    {
        while (!waiting.empty() && waiting.front().due <= now) {
            // A device that takes no more drops the packet, as a full link would.
            [[maybe_unused]] const ssize_t written = ::write(to, waiting.front().bytes.data(), waiting.front().bytes.size());
            waiting.pop_front();
        }
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: delay_link DEVICE_A DEVICE_B ROUND_TRIP_MICROSECONDS\n");
        return 2;
    }
    const int a = openTun(argv[1]);
    const int b = openTun(argv[2]);
    if (a < 0 || b < 0) {
        std::perror("delay_link: /dev/net/tun");
        return 1;
    }
    const auto halfRoundTrip = std::chrono::microseconds(std::stoll(argv[3]) / 2);
    std::printf("ready\n");
    std::fflush(stdout);

    Direction directions[] = {{a, b, {}}, {b, a, {}}};
    for (;;) {
        auto now = Clock::now();
        Clock::time_point next = now + std::chrono::seconds(1);
        for (const Direction& direction : directions)
            if (!direction.waiting.empty() && direction.waiting.front().due < next)
                next = direction.waiting.front().due;
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(next - now, Clock::duration::zero()));
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000), static_cast<long>(wait.count() % 1'000'000'000)};
        pollfd ready[] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::ppoll(ready, 3, &timeout, nullptr) < 0 && errno != EINTR)
            return 1;
        if (ready[2].revents != 0)
            return 0;
        if (ready[0].revents & POLLIN)
            directions[0].take(halfRoundTrip);
        if (ready[1].revents & POLLIN)
            directions[1].take(halfRoundTrip);
        now = Clock::now();
        for (Direction& direction : directions)
            direction.pass(now);
    }
}
