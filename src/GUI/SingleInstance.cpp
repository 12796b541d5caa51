#include "GUI/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The only request: a line, so that it is known complete without waiting for the peer to close.
const QByteArray ShowRequest = QByteArrayLiteral("show\n");
constexpr int ConnectTimeoutMs = 2000;
constexpr int RequestTimeoutMs = 2000;  // a connection delivers its request within this or is dropped
constexpr int ClaimLockTimeoutMs = 5000;

void Drop(QLocalSocket* iSocket)
{
  iSocket->disconnect();
  iSocket->abort();
  iSocket->deleteLater();
}

}  // namespace

QString TSingleInstance::DefaultServerName()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty())
    folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("com.tessaline.orvaleth-") + QString::number(::getuid()));
}

TSingleInstance::TSingleInstance(const QString& iServerName, QObject* iParent)
  : QObject(iParent), fServerName(iServerName)
{
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim()
{
  // Two starts at the same moment must not both become the first: one claims at a time. A claim
  // that hangs holds up the next one only for a while.
  QLockFile claimLock(fServerName + QStringLiteral(".lock"));
  claimLock.tryLock(ClaimLockTimeoutMs);
  if (AskRunningInstanceToShow())
    return false;
  // Nobody listens: a socket file still there was left by an instance that crashed.
  QLocalServer::removeServer(fServerName);
  Listen();
  return true;
}

bool TSingleInstance::AskRunningInstanceToShow() const
{
  QLocalSocket socket;
  socket.connectToServer(fServerName);
  if (!socket.waitForConnected(ConnectTimeoutMs)) {
    // An instance that is there but too busy to accept in time still runs: its socket stays.
    const auto error = socket.error();
    return error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError;
  }
  socket.write(ShowRequest);
  socket.waitForBytesWritten(ConnectTimeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState)
    socket.waitForDisconnected(ConnectTimeoutMs);
  return true;
}

void TSingleInstance::Listen()
{
  fServer = new QLocalServer(this);
  fServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(fServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
  if (!fServer->listen(fServerName))
    qWarning("Later starts of the program cannot reach this one (%s): %s", qPrintable(fServerName),
             qPrintable(fServer->errorString()));
}

void TSingleInstance::AcceptConnections()
{
  while (QLocalSocket* socket = fServer->nextPendingConnection()) {
    // Reads no more than decides the request: one byte past it shows it is something else.
    socket->setReadBufferSize(ShowRequest.size() + 1);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(RequestTimeoutMs, socket, [socket] { Drop(socket); });
  }
}

void TSingleInstance::ReadRequest(QLocalSocket* iSocket)
{
  const QByteArray received = iSocket->peek(ShowRequest.size() + 1);
  if (received == ShowRequest) {
    iSocket->disconnect(this);
    iSocket->disconnectFromServer();
    emit ShowRequested();
  } else if (!ShowRequest.startsWith(received)) {  // also when it runs past the request
    Drop(iSocket);
  }
}
