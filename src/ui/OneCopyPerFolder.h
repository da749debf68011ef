#pragma once

// One copy of the program owns a customer's folder at a time (common/FolderLock.h): two copies would
// send one order twice. A copy started on a folder another copy owns hands its files over to that
// one, which comes forward, and then ends.

#include "common/FolderLock.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <string>

class QLocalServer;

namespace fotozam::ui {

class OneCopyPerFolder : public QObject {
public:
    // folder ends in the delimiter.
    explicit OneCopyPerFolder(const std::string& folder, QObject* parent = nullptr);

    // Whether another copy owns the folder: this one hands over and ends. A folder nobody can lock
    // (one that cannot be written) belongs to whoever runs in it.
    bool ownedElsewhere() const { return lock_.state() == FolderLock::State::HeldElsewhere; }

    // Tells the owner to come forward and take these files (absolute paths); whether it heard. Nothing
    // is told to a listener that runs as another user.
    bool handOver(const QStringList& files) const;

    // The owner hears every later start on its folder, with that start's files.
    void onAnotherStart(std::function<void(const QStringList& files)> heard) { heard_ = std::move(heard); }

    // The local server name this folder's owner listens on (common/HandOverChannel.h).
    const QString& channel() const { return serverName_; }

private:
    void listen();

    FolderLock lock_;
    QString serverName_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QStringList&)> heard_;
};

} // namespace fotozam::ui
