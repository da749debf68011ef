// The program killed (SIGKILL) at many points of one order, each time started again and told to
// finish it: the order ends complete in one directory, every photo identical, one mail; over one
// FTP session and over three.

#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LocalLab.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fotozam::transmission {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPhotos = 6;
constexpr std::size_t kPhotoSize = 8 << 20;
constexpr const char* kOrderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";

class KilledOrderTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The mail server is slow to greet and to say goodbye, so that a kill can land before the mail
        // and after it.
        smtp.on("EHLO", [](test::ServerSocket& session, const std::string&) {
            std::this_thread::sleep_for(300ms);
            session.reply("250-smtp.lab.example\r\n250 AUTH LOGIN PLAIN");
        });
        smtp.on("QUIT", [](test::ServerSocket& session, const std::string&) {
            std::this_thread::sleep_for(300ms);
            session.reply("221 Bye");
            session.close();
        });
        order = test::exampleOrder(lab.ftpPort(), smtp.port(), folder.path() + "/", 10s);
        order.sessions = GetParam();
        for (int i = 0; i < kPhotos; ++i) {
            std::string bytes(kPhotoSize, '\0');
            for (std::size_t at = 0; at < bytes.size(); at += 512)
                bytes[at] = static_cast<char>('a' + (at / 512 + static_cast<std::size_t>(i)) % 26);
            const std::string path = folder.file(std::to_string(i) + ".jpg");
            test::writeFile(path, bytes);
            photos.append();
            photos.setPlik(path);
            photos.setNazwa(std::to_string(i) + ".jpg");
            photos.setIlosc(1);
            photos.post();
            contents.push_back(std::move(bytes));
        }
    }

    // The program as a process of its own: the order sent, or finished from its journal.
    pid_t start()
    {
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
        Regional formats = Regional::polish();
        test::RecordingProgress progress;
        const auto journal = readJournal(journalFile());
        const bool done = journal ? ResumeOrder(order, *journal, clock, progress)
                                  : SendOrder(order, photos, clock, formats, progress);
        ::_exit(done ? 0 : 1);
    }

    std::string journalFile() const { return folder.file(".wysylka.ini"); }
    std::optional<OrderJournal> journal() const
    {
        try {
            return readJournal(journalFile());
        } catch (const JournalError&) {
            return std::nullopt;  // being replaced right now
        }
    }
    std::uintmax_t onServer(int photo) const
    {
        std::error_code error;
        const auto size = fs::file_size(fs::path(lab.ftpRoot()) / kOrderDirectory / (std::to_string(photo) + ".jpg"), error);
        return error ? 0 : size;
    }

    test::LocalLab lab{{"--only", "ftp"}};
    test::ScriptedSmtpServer smtp;
    test::TempFolder folder;
    order::PhotoList photos;
    std::vector<std::string> contents;
    Order order;
};

TEST_P(KilledOrderTest, EveryKillIsFinishedFromTheJournal)
{
    // Where the program is killed, in the order an order gets there; each point is taken as reached
    // once the order is there or further, so that a slow poll never waits for it in vain.
    const auto sent = [this] {
        const auto read = journal();
        return read ? read->photosSent() : 0;
    };
    std::vector<std::pair<std::string, std::function<bool()>>> points;
    for (int i = 0; i < kPhotos; ++i) {
        points.emplace_back("inside photo " + std::to_string(i), [this, i, sent] { return onServer(i) > 0 || sent() > i; });
        points.emplace_back("after photo " + std::to_string(i), [i, sent] { return sent() > i; });
    }
    points.emplace_back("after the description", [this] {
        const auto read = journal();
        return read && read->descriptionSent;
    });
    // Once the server has said it took the mail. Killed between its taking and its saying so, no
    // client can know the mail went.
    points.emplace_back("after the mail", [this] {
        const auto read = journal();
        return read && read->mailSent;
    });

    int kills = 0;
    int exitCode = -1;
    std::size_t next = 0;
    for (int run = 0; run < 30 && exitCode != 0; ++run) {
        const pid_t program = start();
        int status = 0;
        bool killed = false, exited = false;
        for (int poll = 0; poll < 100000 && !exited; ++poll) {
            if (::waitpid(program, &status, WNOHANG) == program) {
                exited = true;
                break;
            }
            if (next < points.size() && points[next].second()) {
                ::kill(program, SIGKILL);
                ::waitpid(program, &status, 0);
                killed = true;
                ++kills;
                ++next;
                break;
            }
            std::this_thread::sleep_for(200us);
        }
        if (!killed && !exited) {
            ::kill(program, SIGKILL);
            ::waitpid(program, &status, 0);
            FAIL() << "a run did not end within 20 s";
        }
        if (exited)
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    EXPECT_EQ(exitCode, 0) << "the order was finished";
    EXPECT_GE(kills, 10) << "killed at: " << [&] {
        std::string at;
        for (std::size_t i = 0; i < next; ++i)
            at += points[i].first + "; ";
        return at;
    }();

    for (int i = 0; i < kPhotos; ++i)
        EXPECT_TRUE(test::readFile(lab.ftpRoot() + "/" + kOrderDirectory + "/" + std::to_string(i) + ".jpg") == contents[i]) << i;
    EXPECT_EQ(test::readFile(lab.ftpRoot() + "/" + kOrderDirectory + "/Opis.Txt"), test::readFile(folder.file("2026_12_09_09_05_07.txt")));
    std::size_t directories = 0;
    for (const auto& entry : fs::directory_iterator(lab.ftpRoot()))
        directories += entry.is_directory();
    EXPECT_EQ(directories, 1u) << "one directory";
    smtp.waitUntilIdle();
    EXPECT_EQ(smtp.messages().size(), 1u) << "one mail";
    EXPECT_FALSE(fs::exists(journalFile()));
}

// One session, and three that leave several photos under way at each kill.
INSTANTIATE_TEST_SUITE_P(Sessions, KilledOrderTest, ::testing::Values(1, 3));

} // namespace
} // namespace fotozam::transmission
