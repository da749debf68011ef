/*
 * Answers one whole successful SMTP exchange from the base server's table and keeps two records
 * for tests: each DATA's message and whatever input sat unanswered at RSET. Handlers run on the
 * server's thread while tests read from theirs, so both records are behind this class's own mutex,
 * which hides the base's.
 */
#include "support/ScriptedSmtpServer.h"

namespace fotozam::test {

ScriptedSmtpServer::ScriptedSmtpServer() : ScriptedServer("220 smtp.lab.example ESMTP ready")
{
    on("EHLO", "250-smtp.lab.example\r\n250-PIPELINING\r\n250-SIZE 10240000\r\n250 AUTH LOGIN PLAIN");
    on("HELO", "250 smtp.lab.example");
    on("AUTH", [this](ServerSocket& session, const std::string&) {
        // Each of the two prompts waits for one line. A close or 5 s of silence ends the exchange
        // without the 235.
        for (const char* prompt : {"334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6"}) {
            session.reply(prompt);
            const auto answer = session.readLine();
            if (!answer)
                return;
            record(*answer);
        }
        session.reply("235 Authentication successful");
    });
    on("RSET", [this](ServerSocket& session, const std::string&) {
        {
            std::lock_guard lock(mutex_);
            // Holds what the client sent behind RSET before getting any reply to it.
            bufferedAtRset_ = session.buffered();
        }
        session.reply("250 OK");
    });
    on("MAIL", "250 OK");
    on("RCPT", "250 OK");
    on("DATA", [this](ServerSocket& session, const std::string&) {
        session.reply("354 End data with <CR><LF>.<CR><LF>");
        std::string data;
        // Each line gets its CR LF back and dots stay stuffed. A close before the lone dot still
        // stores what came.
        while (const auto line = session.readLine()) {
            if (*line == ".")
                break;
            data += *line + "\r\n";
        }
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(data);
        }
        session.reply("250 Queued");
    });
    on("QUIT", [](ServerSocket& session, const std::string&) {
        session.reply("221 Bye");
        session.close();
    });
}

std::vector<std::string> ScriptedSmtpServer::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::string ScriptedSmtpServer::bufferedAtRset() const
{
    std::lock_guard lock(mutex_);
    return bufferedAtRset_;
}

} // namespace fotozam::test
