#pragma once

// The program's dialogs, shown with Qt.

#include "orderform/Dialogs.h"

#include <QStringList>

namespace fotozam::orderform {

class QtDialogs : public Dialogs {
public:
    void messageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
    void messageDialog(MessageIcon kind, const std::string& text) override;
    bool confirm(const std::string& text) override;
    std::vector<std::string> pickFiles(const FilePickRequest& request) override;
    std::optional<std::string> pickFolder(const std::string& title) override;
    void openWithDesktop(const std::string& path) override;

    // A "description|patterns|…" filter in Qt's form: one "description (pattern pattern)" each.
    static QStringList qtFilters(const std::string& filter);
};

} // namespace fotozam::orderform
