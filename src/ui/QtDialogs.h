#pragma once

// The program's dialogs, shown with Qt.

#include "order/Dialogs.h"

#include <QStringList>

#include <string>

namespace fotozam::ui {

class QtDialogs : public order::Dialogs {
public:
    // programTitle titles a box asked for without a title: the systems would show the executable's
    // name instead.
    explicit QtDialogs(std::string programTitle) : programTitle_(std::move(programTitle)) {}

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

private:
    const std::string programTitle_;
};

} // namespace fotozam::ui
