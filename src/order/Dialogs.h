#pragma once

// Everything modal the order form shows or asks. Handlers never open a window themselves: the Qt
// program answers through QtDialogs, tests through a scripted implementation that records.

#include <optional>
#include <string>
#include <vector>

namespace fotozam::order {

enum class MessageIcon { Error, Information };

struct FilePickRequest {
    std::string title;
    std::string initialFolder;
    // Pairs of description and patterns, all separated by "|": "JPEG|*.jpg;*.jpeg|GIF|*.gif". The
    // first pair is selected when the dialog opens.
    std::string filter;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A plain message box without an owner window: title, text, icon and an OK button; a detail
    // that is not empty waits behind the box's details button.
    virtual void messageBox(const std::string& title, const std::string& text, MessageIcon icon,
                            const std::string& detail) = 0;

    // The standard message dialog with one OK button, titled by its kind ("Information", "Error"); a
    // detail that is not empty waits behind its details button.
    virtual void messageDialog(MessageIcon kind, const std::string& text, const std::string& detail) = 0;

    // The standard confirmation dialog ("Confirm", buttons "&Yes" and "&No"): whether Yes was chosen.
    virtual bool confirm(const std::string& text) = 0;
    // A question of the program's own, in Polish (buttons "&Tak" and "&Nie"): whether Tak was chosen.
    virtual bool question(const std::string& text) = 0;

    // Existing files chosen in a file-open dialog that allows several, as full paths in the order
    // the dialog lists them; none when the customer cancels.
    virtual std::vector<std::string> pickFiles(const FilePickRequest& request) = 0;

    // A folder chosen in a folder dialog opened at initialFolder (empty: the dialog's own choice),
    // without a trailing delimiter except at the root; none when the customer cancels.
    virtual std::optional<std::string> pickFolder(const std::string& title, const std::string& initialFolder) = 0;

    // Opens the file with the desktop's program for it; a failure is not reported.
    virtual void openWithDesktop(const std::string& path) = 0;
};

} // namespace fotozam::order
