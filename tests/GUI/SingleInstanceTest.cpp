#include "GUI/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>

#include <cstring>

#include "TempFolder.h"

namespace {

constexpr int WaitMs = 20000;

QString ServerNameIn(const TempFolder& iFolder)
{
  return QString::fromStdString((iFolder.Path() / "orvalix-instance").string());
}

// Sends iBytes as a client and waits until the first instance has closed the connection.
void SendAndWaitForClose(const QString& iServerName, const QByteArray& iBytes)
{
  QLocalSocket client;
  client.connectToServer(iServerName);
  ASSERT_TRUE(client.waitForConnected(WaitMs)) << client.errorString().toStdString();
  QSignalSpy closed(&client, &QLocalSocket::disconnected);
  client.write(iBytes);
  client.flush();
  ASSERT_TRUE(closed.wait(WaitMs)) << "the first instance kept the connection open";
}

// What a crashed instance leaves behind: a socket file that nobody listens on.
void LeaveStaleSocket(const QString& iPath)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(iPath);
  ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::close(fd);
}

}  // namespace

TEST(SingleInstance, SecondStartAsksTheFirstToShowAndEnds)
{
  TempFolder folder;
  TSingleInstance first(ServerNameIn(folder));
  QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
  ASSERT_TRUE(first.Claim());

  // Only its user can reach the socket.
  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFileInfo(ServerNameIn(folder)).permissions() & others, 0);

  for (int start = 1; start <= 2; ++start) {
    TSingleInstance later(ServerNameIn(folder));
    EXPECT_FALSE(later.Claim());
    ASSERT_TRUE(shown.wait(WaitMs));
    EXPECT_EQ(shown.count(), start);
  }
}

TEST(SingleInstance, AnythingButTheShowRequestIsDropped)
{
  TempFolder folder;
  TSingleInstance first(ServerNameIn(folder));
  QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
  ASSERT_TRUE(first.Claim());

  const QByteArray requests[] = {
      "SHOW\n", "show\r\n", "show me\n", "raise\n", "show\nshow\n",
      QByteArray(64 * 1024, 'A'),  // never read past the request's length
      "show",                       // never completed: dropped after a while
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.left(16).toStdString());
    SendAndWaitForClose(ServerNameIn(folder), request);
    EXPECT_EQ(shown.count(), 0);
  }

  // Still serving the one real request.
  TSingleInstance later(ServerNameIn(folder));
  EXPECT_FALSE(later.Claim());
  ASSERT_TRUE(shown.wait(WaitMs));
  EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstance, SocketLeftByACrashedInstanceDoesNotBlockTheStart)
{
  TempFolder folder;
  LeaveStaleSocket(ServerNameIn(folder));
  ASSERT_TRUE(QFileInfo::exists(ServerNameIn(folder)));

  TSingleInstance first(ServerNameIn(folder));
  QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
  ASSERT_TRUE(first.Claim());

  TSingleInstance later(ServerNameIn(folder));
  EXPECT_FALSE(later.Claim());
  EXPECT_TRUE(shown.wait(WaitMs));
}

TEST(SingleInstance, DefaultNameIsPerUser)
{
  const QString name = TSingleInstance::DefaultServerName();
  EXPECT_TRUE(QFileInfo(name).isAbsolute());
  EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("com.tessaline.orvaleth-") + QString::number(::getuid()));
}
