#include "transmission/SessionThreads.h"

#include "common/Error.h"
#include "net/FtpReply.h"
#include "net/NetError.h"
#include "net/TcpConnection.h"
#include "transmission/PhotoQueue.h"
#include "transmission/SessionGrowth.h"
#include "transmission/SessionsBoard.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace fotozam::transmission {
namespace {

// What the sessions of an order share; each reads the journal's photos it takes, the queue writes it.
struct Sessions {
    const Order& order;
    const OrderJournal& journal;
    const std::set<std::string>& madeDirectories;
    PhotoQueue& queue;
    SessionsBoard& board;
    const JpegCopies& copies;
    OrderBytes bytes;  // the order's photos and their bytes, none of them sent by a session yet
    FtpSession::Start start;  // an order a journal told of, taken up again, or a fresh one
    // Where the order's own session found the order directory (PWD): a further session whose server
    // put it in another home goes there by this path. None: by the directory's name.
    std::optional<std::string> orderPath;
    // The sessions logged in now (the order's own among them), the most there were at once, and
    // whether the server refused a further one.
    std::mutex mutex{};
    int loggedIn = 1;
    int mostAtOnce = 1;
    bool refused = false;

    void loggedInOne()
    {
        const std::lock_guard lock(mutex);
        mostAtOnce = std::max(mostAtOnce, ++loggedIn);
    }
    void loggedOutOne()
    {
        const std::lock_guard lock(mutex);
        --loggedIn;
    }
    void refusedOne()
    {
        const std::lock_guard lock(mutex);
        refused = true;
    }
    int loggedInNow()
    {
        const std::lock_guard lock(mutex);
        return loggedIn;
    }
    // The most sessions the server takes at once, once it refused one; 0 before.
    int limitFound()
    {
        const std::lock_guard lock(mutex);
        return refused ? mostAtOnce : 0;
    }
};

// Whether what ended a further session's login is the server's limit of sessions: 421 (too many),
// or 530 to the account the order's own session is logged in with.
bool isSessionLimit(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const net::FtpError& refusal) {
        return refusal.code() == 421 || refusal.code() == 530;
    } catch (...) {
        return false;
    }
}

// Photos from the queue over one session until none is left for it, on a thread of its own. The
// order's own session (first) goes on with the order afterwards, back in the order directory; every
// other one logs in here, and one the server refuses, or one that cannot get back after a break,
// only leaves its photos to the others.
void sendFromSession(Sessions& sessions, net::FtpClient& ftp, bool first, std::size_t index)
{
    const OrderJournal& journal = sessions.journal;
    SessionsBoard& board = sessions.board;
    // A further session still logging in when the others have sent every photo has nothing to do.
    const net::ScopedWaitHook stopWhenAsked([&board, &queue = sessions.queue, first] {
        if (board.stopping() || (!first && queue.allSent()))
            throw Cancelled();
    });
    SessionsBoard::SessionProgress progress(board, index);
    if (!first) {
        try {
            ftp.connect();
            ftp.changeDirectory(sessions.orderPath.value_or(journal.orderDirectory));
            // One order in one directory: a session that cannot reach the same one sends nothing.
            if (sessions.orderPath && ftp.currentDirectory() != sessions.orderPath)
                throw Error("Another directory than the order's");
        } catch (...) {
            // The server takes fewer sessions (or the order stops meanwhile): the others send the photos.
            if (!ftp.isConnected() && isSessionLimit(std::current_exception()))
                sessions.refusedOne();
            ftp.disconnect();
            board.sessionEnded();
            return;
        }
    }
    if (!first)
        sessions.loggedInOne();
    try {
        FtpSession upload(ftp, progress, sessions.order, sessions.copies, sessions.bytes);
        upload.joinOrder(journal.orderDirectory, sessions.madeDirectories,
                         first ? FtpSession::Role::Own : FtpSession::Role::Further, sessions.start);
        int finished = 0;
        try {
            while (const auto taken = sessions.queue.next(finished, first)) {
                finished = 0;
                const JournalPhoto& photo = journal.photos[static_cast<std::size_t>(taken->number) - 1];
                try {
                    upload.enter(photo.directory);
                    if (!upload.failed())
                        upload.sendPhoto(taken->number, photo, taken->mayBeOnServer, sessions.queue.nextIn(photo.directory));
                } catch (const SessionLost&) {
                    sessions.queue.giveBack(taken->number);
                    throw;
                } catch (const StoppedOnceSent&) {
                    sessions.queue.sentAtStop(taken->number);
                    throw;
                }
                if (upload.failed())
                    break;
                finished = taken->number;
            }
        } catch (const SessionLost&) {
        }
        if (first)
            upload.returnToOrderDirectory();
    } catch (const Cancelled&) {
    } catch (...) {
        board.fail(std::current_exception());
    }
    if (!first) {
        ftp.disconnect();
        sessions.loggedOutOne();
    }
    board.sessionEnded();
}

// The order directory's path as the server names it, with the order's own session in it; none
// when the server does not say.
std::optional<std::string> orderPath(net::FtpClient& ftp)
{
    try {
        return ftp.currentDirectory();
    } catch (const net::FtpError&) {
        return std::nullopt;
    } catch (const net::NetError&) {
        // The order's own session rides the break out at its next step.
        return std::nullopt;
    }
}

} // namespace

// The photos over several sessions at once, each on a thread of its own, while this thread shows
// what they tell and adds sessions as SessionGrowth finds them worth it; the order's own session
// among them. Returns once every session has ended, with the first failure of any of them shown as
// the order's.
void sendPhotosOverSessions(const Order& order, net::FtpClient& ftp, FtpSession& upload, OrderJournal& journal,
                            JournalWriter& writer, const JpegCopies& copies, const OrderBytes& bytes, Progress& progress,
                            int sessionCount, int mostSessions)
{
    std::vector<std::string> directories;
    for (const JournalPhoto& photo : journal.photos)
        if (!photo.sent && std::ranges::find(directories, photo.directory) == directories.end())
            directories.push_back(photo.directory);
    upload.makeFolderDirectories(directories);
    if (upload.failed())
        return;

    OrderBytes start = bytes;
    start.photo = journal.photosSent();
    SessionsBoard board(static_cast<std::size_t>(mostSessions), start);
    PhotoQueue queue(journal, writer, [&board] { return board.stopping(); });
    Sessions sessions{order, journal, upload.madeDirectories(), queue, board, copies,
                      OrderBytes{.photos = start.photos, .total = start.total}, upload.start(), orderPath(ftp)};
    std::vector<std::unique_ptr<net::FtpClient>> others;
    {
        std::vector<std::jthread> threads;
        // However this thread leaves (a customer's stop from its wait hook), every session ends first.
        struct StopAndJoin {
            SessionsBoard& board;
            std::vector<std::jthread>& threads;
            ~StopAndJoin()
            {
                board.stop();
                threads.clear();
            }
        } stopAndJoin{board, threads};
        const auto startSession = [&] {
            const bool first = threads.empty();
            if (!first)
                others.push_back(std::make_unique<net::FtpClient>(ftp.settings()));
            board.sessionStarted();
            threads.emplace_back(sendFromSession, std::ref(sessions), std::ref(first ? ftp : *others.back()), first,
                                 threads.size());
        };
        for (int i = 0; i < sessionCount; ++i)
            startSession();
        SessionGrowth growth(sessionCount, mostSessions);
        board.showUntilEveryoneEnded(progress, [&](std::uint64_t sent) {
            if (growth.settled())
                return;
            if (sessions.limitFound() > 0)
                growth.refused();
            const PhotoQueue::Waiting waiting = queue.waiting();
            for (int added = growth.toAdd({.now = std::chrono::steady_clock::now(), .sent = sent, .waitingPhotos = waiting.photos,
                                           .waitingBytes = waiting.bytes, .loggedIn = sessions.loggedInNow()});
                 added > 0; --added)
                startSession();
        });
    }
    if (const int limit = sessions.limitFound(); limit > 0 && order.sessionLimitFound)
        order.sessionLimitFound(limit);
    if (const std::exception_ptr error = board.error())
        std::rethrow_exception(error);
    if (const auto failure = board.failure())
        upload.fail(failure->message, failure->detail);
}

} // namespace fotozam::transmission
