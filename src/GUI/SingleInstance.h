#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running program per user. The first start listens on a local socket that only its user can
// reach; a later start connects, sends the one request the first instance takes ("show") and ends.
// The first instance drops anything else: a wrong request, a longer one, one that never completes.
class TSingleInstance : public QObject {
  Q_OBJECT

public:
  // "com.tessaline.orvaleth-" + the user's ID, in the user's runtime folder (private to the user).
  static QString DefaultServerName();

  // iServerName: the path of the socket file.
  explicit TSingleInstance(const QString& iServerName = DefaultServerName(), QObject* iParent = nullptr);
  ~TSingleInstance() override;

  // True when this is the first instance, which now takes requests (also when it cannot listen: the
  // program then runs without the guard). False when another instance runs and was asked to show
  // its window; the caller ends then. A socket left behind by a crashed instance is replaced.
  bool Claim();

signals:
  // Another start asked for the main window: restore it and bring it to the front.
  void ShowRequested();

private:
  // True when an instance runs (and was told, if it answered in time).
  bool AskRunningInstanceToShow() const;
  void Listen();
  void AcceptConnections();
  void ReadRequest(QLocalSocket* iSocket);

  QString fServerName;
  QLocalServer* fServer = nullptr;
};
