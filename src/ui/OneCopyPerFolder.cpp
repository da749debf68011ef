/*
 * Ties the folder's lock to a local socket named after the folder. The copy that holds the lock
 * listens there; a later copy connects, writes its paths one per line and disconnects. The owner
 * gathers each connection's bytes and, when that connection closes, splits them into paths for the
 * onAnotherStart callback.
 */
#include "ui/OneCopyPerFolder.h"

#include "common/HandOverChannel.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace fotozam::ui {
namespace {

// What one start hands over at most: paths, one a line.
constexpr qint64 kMostHandedOver = 1 << 20;
constexpr int kHandOverMilliseconds = 3000;

} // namespace

OneCopyPerFolder::OneCopyPerFolder(const std::string& folder, QObject* parent)
    : QObject(parent), lock_(folder),
      serverName_(QString::fromStdString(hand_over::channelName(
          QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256).toHex().left(32).toStdString())))
{
    // Only the lock's holder listens, and an empty name leaves it with no channel.
    if (lock_.state() == FolderLock::State::Held && !serverName_.isEmpty())
        listen();
}

void OneCopyPerFolder::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is held: whatever bears the name was left by a copy that ended without cleaning up.
    QLocalServer::removeServer(serverName_);
    server_->listen(serverName_);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* start = server_->nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            connect(start, &QLocalSocket::readyRead, start, [start, received] {
                // The cap is checked before reading: data that would pass it aborts the
                // connection.
                if (received->size() + start->bytesAvailable() > kMostHandedOver) {
                    received->clear();
                    start->abort();
                }
                else
                    received->append(start->readAll());
            });
            // The paths go on only when the starter disconnects, after its last bytes are read;
            // the socket is deleted later because it is still emitting this signal.
            connect(start, &QLocalSocket::disconnected, this, [this, start, received] {
                received->append(start->readAll());
                start->deleteLater();
                if (heard_)
                    heard_(QString::fromUtf8(*received).split('\n', Qt::SkipEmptyParts));
            });
        }
    });
}

bool OneCopyPerFolder::handOver(const QStringList& files) const
{
    if (serverName_.isEmpty())
        return false;
    QLocalSocket owner;
    owner.connectToServer(serverName_);
    if (!owner.waitForConnected(kHandOverMilliseconds))
        return false;
    // The paths are the customer's own: never told to a listener of another user.
    if (!hand_over::servedByThisUser(owner.socketDescriptor())) {
        owner.abort();
        return false;
    }
    // The owner splits on the newlines and skips empty lines.
    owner.write(files.join('\n').toUtf8() + '\n');
    // The write also counts as done when nothing is left to write, even though the wait returned
    // false.
    const bool written = owner.waitForBytesWritten(kHandOverMilliseconds) || owner.bytesToWrite() == 0;
    owner.disconnectFromServer();
    if (owner.state() != QLocalSocket::UnconnectedState)
        owner.waitForDisconnected(kHandOverMilliseconds);
    return written;
}

} // namespace fotozam::ui
