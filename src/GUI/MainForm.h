#pragma once

#include <QMainWindow>

#include <memory>

class QStackedWidget;
class QTabBar;
class QTreeView;
class QWidget;
class TEngine;
class TSimpleMQVCLReceiver;

// The program's only top-level window: it owns the engine for its whole life, lists the configured
// connections in a tree on the left and shows the status window of the selected one on the right,
// with the engine's log on a second page.
class TMainForm : public QMainWindow {
  Q_OBJECT

public:
  explicit TMainForm(QWidget* iParent = nullptr);
  ~TMainForm() override;

private:
  void FormCreate();
  void FormDestroy();

  std::unique_ptr<TEngine> fEngine;
  std::unique_ptr<TSimpleMQVCLReceiver> fMessageReceiver;
};
