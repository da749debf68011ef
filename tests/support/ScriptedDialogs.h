#pragma once

// Dialogs that a test scripts: nothing is shown, everything is recorded, and the customer's answers
// come from queues the test fills (an empty queue answers "cancel" or "No").

#include "order/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fotozam::test {

struct ShownMessage {
    enum Kind { Box, Dialog, Confirmation, Question };
    Kind kind;
    std::string title;  // a box's own title; empty for the standard dialogs
    std::string text;
    order::MessageIcon icon = order::MessageIcon::Error;
    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

class ScriptedDialogs : public order::Dialogs {
public:
    void messageBox(const std::string& title, const std::string& text, order::MessageIcon icon,
                    const std::string& detail) override
    {
        messages.push_back({ShownMessage::Box, title, text, icon});
        details.push_back(detail);
        if (whileABoxIsOpen)
            whileABoxIsOpen();
    }
    void messageDialog(order::MessageIcon kind, const std::string& text, const std::string& detail) override
    {
        messages.push_back({ShownMessage::Dialog, "", text, kind});
        dialogDetails.push_back(detail);
    }
    bool confirm(const std::string& text) override
    {
        messages.push_back({ShownMessage::Confirmation, "", text});
        return next(confirmations, false);
    }
    bool question(const std::string& text) override
    {
        messages.push_back({ShownMessage::Question, "", text});
        return next(confirmations, false);
    }
    std::vector<std::string> pickFiles(const order::FilePickRequest& request) override
    {
        filePickRequests.push_back(request);
        return next(filesToPick, {});
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialFolder) override
    {
        folderPickTitles.push_back(title);
        folderPickStarts.push_back(initialFolder);
        return next(foldersToPick, {});
    }
    void openWithDesktop(const std::string& path) override { opened.push_back(path); }

    // What happens while a message box is open (window events still come then).
    std::function<void()> whileABoxIsOpen;
    // What the customer will answer, to confirmations and questions alike.
    std::deque<bool> confirmations;
    std::deque<std::vector<std::string>> filesToPick;
    std::deque<std::optional<std::string>> foldersToPick;

    // What was shown and asked.
    std::vector<ShownMessage> messages;
    std::vector<std::string> details;        // of each message box, in order
    std::vector<std::string> dialogDetails;  // of each message dialog, in order
    std::vector<order::FilePickRequest> filePickRequests;
    std::vector<std::string> folderPickTitles;
    std::vector<std::string> folderPickStarts;  // the folder each folder dialog opened at
    std::vector<std::string> opened;

private:
    template <typename T>
    static T next(std::deque<T>& queue, T whenEmpty)
    {
        if (queue.empty())
            return whenEmpty;
        T answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
};

} // namespace fotozam::test
