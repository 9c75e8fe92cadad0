#include "main/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace kr {
namespace {

constexpr const char* kLockFileName = "korvante.lock";
constexpr QByteArrayView kAsk = "raise\n";
constexpr QByteArrayView kAnswer = "raised\n";
constexpr int kAnswerWaitMs = 5000;

// A namespace slot: the scripted steps' wait reads it, and they hold no folder claim.
std::atomic<int> answered_count{0};

// Per user where the system gives a runtime folder, so that no other user's socket can stand in its place.
QString socket_name(const std::filesystem::path& data_dir) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(data_dir, ec);
  const QByteArray key = QByteArray::fromStdString((ec ? data_dir : canonical).string());
  const QString name =
      "korvante-" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && QDir(QString::fromLocal8Bit(runtime)).exists())
    return QDir(QString::fromLocal8Bit(runtime)).filePath(name);
  return name;
}

bool ask_first_copy(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kAsk.data(), kAsk.size());
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  QByteArray reply;
  while (!reply.contains('\n') && socket.waitForReadyRead(kAnswerWaitMs)) reply += socket.readAll();
  return reply == kAnswer.toByteArray();
}

}  // namespace

FolderClaim::FolderClaim(int lock_fd, std::unique_ptr<QLocalServer> server)
    : lock_fd_(lock_fd), server_(std::move(server)) {
  if (!server_) return;
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (!peer->canReadLine()) {
          // Only the one short question is ever read.
          if (peer->bytesAvailable() > 64) peer->abort();
          return;
        }
        if (peer->readLine() != kAsk.toByteArray()) return peer->abort();
        ++answered_count;
        if (on_second_start_) on_second_start_();
        peer->write(kAnswer.data(), kAnswer.size());
        peer->disconnectFromServer();
      });
    }
  });
}

FolderClaim::~FolderClaim() {
  if (server_) server_->close();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

FolderStart claim_data_folder(const std::filesystem::path& data_dir) {
  FolderStart start;
  const int fd = ::open((data_dir / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return start;
  const QString name = socket_name(data_dir);
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int why = errno;
    ::close(fd);
    if (why != EWOULDBLOCK) return start;
    start.taken = true;
    start.answered = ask_first_copy(name);
    return start;
  }
  // A socket left by a copy that was killed: the lock says nobody listens on it any more.
  QLocalServer::removeServer(name);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // Without the socket the folder is still guarded; only the window cannot be brought forward.
  if (!server->listen(name)) server.reset();
  start.claim = std::make_unique<FolderClaim>(fd, std::move(server));
  return start;
}

int second_starts_answered() { return answered_count.load(); }

}  // namespace kr
