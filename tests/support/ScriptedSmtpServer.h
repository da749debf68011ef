#pragma once

// A scripted SMTP server: the table answers a whole successful exchange with PIPELINING and
// AUTH LOGIN offered (greeting, EHLO, AUTH LOGIN with its two 334 prompts and 235, RSET, MAIL,
// RCPT, DATA that keeps the message, QUIT 221). Tests change single answers.

#include "support/ScriptedServer.h"

#include <mutex>

namespace fotozam::test {

class ScriptedSmtpServer : public ScriptedServer {
public:
    ScriptedSmtpServer();
    ~ScriptedSmtpServer() override { stopServing(); }

    // The message data of every DATA, as received (dots as stuffed, no final "." line).
    std::vector<std::string> messages() const;
    // What had arrived, unanswered, when RSET was answered.
    std::string bufferedAtRset() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::string bufferedAtRset_;
};

} // namespace fotozam::test
