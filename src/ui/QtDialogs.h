#pragma once

// The program's dialogs, shown with Qt.

#include "order/Dialogs.h"

#include <QStringList>

namespace fotozam::ui {

class QtDialogs : public order::Dialogs {
public:
    void messageBox(const std::string& title, const std::string& text, order::MessageIcon icon,
                    const std::string& detail) override;
    void messageDialog(order::MessageIcon kind, const std::string& text, const std::string& detail) override;
    bool confirm(const std::string& text) override;
    bool question(const std::string& text) override;
    std::vector<std::string> pickFiles(const order::FilePickRequest& request) override;
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initialFolder) override;
    void openWithDesktop(const std::string& path) override;

    // A "description|patterns|…" filter in Qt's form: one "description (pattern pattern)" each.
    static QStringList qtFilters(const std::string& filter);
};

} // namespace fotozam::ui
