#include "GUI/SimpleMQVCLReceiver.h"

#include "ModalDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int WaitMs = 20000;

// Counts the messages a thread receiver has seen. Registered after the receiver under test, it
// gets each burst after that one, so once it has seen a message the receiver under test has it queued.
class TWitness {
public:
  explicit TWitness(TSimpleMQBus& iBus) : fReceiver(iBus)
  {
    fReceiver.SubscribeData<int>([this](TSimpleMQReceiver&, const int&) {
      std::lock_guard lock(fLock);
      ++fSeen;
      fChanged.notify_all();
    });
  }

  bool WaitFor(int iCount)
  {
    std::unique_lock lock(fLock);
    return fChanged.wait_for(lock, std::chrono::milliseconds(WaitMs), [&] { return fSeen >= iCount; });
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  int fSeen = 0;
  TSimpleMQThreadReceiver fReceiver;  // last: stops before the counters go
};

class SimpleMQVCLReceiverTest : public ::testing::Test {
protected:
  // Publishes 0 .. iCount - 1 from a thread that is not the GUI thread.
  void PublishFromThread(TSimpleMQReceiver& iSender, int iCount)
  {
    std::thread publisher([&] {
      for (int i = 0; i < iCount; ++i)
        iSender.PublishData(i);
    });
    publisher.join();
  }

  TSimpleMQBus fBus;
};

}  // namespace

TEST_F(SimpleMQVCLReceiverTest, HandlersRunOnTheGuiThreadInDeliveryOrder)
{
  auto receiver = std::make_unique<TSimpleMQVCLReceiver>(fBus);
  std::vector<int> first;
  std::vector<int> second;
  bool onGuiThread = true;
  receiver->SubscribeData<int>([&](TSimpleMQReceiver&, const int& iValue) {
    onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    first.push_back(iValue);
    if (iValue % 3 == 0)
      throw std::runtime_error("handler failed");  // the next handler and message still run
  });
  receiver->SubscribeData<int>([&](TSimpleMQReceiver&, const int& iValue) { second.push_back(iValue); });
  TSimpleMQThreadReceiver sender(fBus);

  PublishFromThread(sender, 3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.size() == 3000; }, WaitMs));
  EXPECT_TRUE(onGuiThread);
  std::vector<int> expected(3000);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

TEST_F(SimpleMQVCLReceiverTest, ABatchIsHandledMessageByMessageAndABatchHandlerGetsItsRecordsInOrder)
{
  constexpr int Count = 3000;
  TSimpleMQVCLReceiver receiver(fBus);
  std::vector<int> single, batched;
  receiver.SubscribeData<int>([&](TSimpleMQReceiver&, const int& iValue) { single.push_back(iValue); });
  receiver.SubscribeDataBatch<int>([&](TSimpleMQReceiver&, std::span<const int* const> iValues) {
    for (const int* value : iValues)
      batched.push_back(*value);
  });
  TSimpleMQThreadReceiver sender(fBus);
  std::thread publisher([&] {
    std::vector<ISimpleMQMessagePtr> batch;
    for (int i = 0; i < Count; ++i) {
      batch.push_back(NewDataMessage<int>(sender.Handle(), TGUID(), i));
      if (batch.size() == 700)
        fBus.PublishAll(batch);
    }
    fBus.PublishAll(batch);
  });
  publisher.join();

  ASSERT_TRUE(QTest::qWaitFor([&] { return batched.size() == Count; }, WaitMs));
  std::vector<int> expected(Count);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(single, expected);
  EXPECT_EQ(batched, expected);
}

TEST_F(SimpleMQVCLReceiverTest, MessagesAreHandledWhileAModalDialogRuns)
{
  TSimpleMQVCLReceiver receiver(fBus);
  TSimpleMQThreadReceiver sender(fBus);
  bool handledWhileOpen = false;
  receiver.SubscribeData<int>([&](TSimpleMQReceiver&, const int&) {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      handledWhileOpen = true;
      dialog->accept();
    }
  });
  WhenModalDialogShows([&](QDialog&) { sender.PublishData(1); });
  QDialog dialog;
  QTimer::singleShot(WaitMs, &dialog, &QDialog::reject);
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(handledWhileOpen);
}

TEST_F(SimpleMQVCLReceiverTest, AHandlerThatOpensADialogLetsTheNextMessagesRunInOrder)
{
  TSimpleMQVCLReceiver receiver(fBus);
  TWitness witness(fBus);
  TSimpleMQThreadReceiver sender(fBus);
  std::vector<int> handled;
  receiver.SubscribeData<int>([&](TSimpleMQReceiver&, const int& iValue) {
    handled.push_back(iValue);
    if (iValue != 0)
      return;
    QDialog dialog;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (handled.size() == 10)
        dialog.accept();
    });
    closer.start(5);
    QTimer::singleShot(WaitMs, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  });
  PublishFromThread(sender, 10);
  ASSERT_TRUE(witness.WaitFor(10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 10 && !QApplication::activeModalWidget(); }, WaitMs));
  EXPECT_EQ(handled, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(SimpleMQVCLReceiverTest, FreeingDropsQueuedMessagesWithoutCallingHandlers)
{
  auto receiver = std::make_unique<TSimpleMQVCLReceiver>(fBus);
  int handled = 0;
  receiver->SubscribeData<int>([&](TSimpleMQReceiver&, const int&) { ++handled; });
  TWitness witness(fBus);
  TSimpleMQThreadReceiver sender(fBus);

  PublishFromThread(sender, 100);
  ASSERT_TRUE(witness.WaitFor(100));
  receiver.reset();
  sender.PublishData(100);
  ASSERT_TRUE(witness.WaitFor(101));
  QCoreApplication::processEvents();  // the wake-ups already posted find nothing to do
  EXPECT_EQ(handled, 0);
}

TEST_F(SimpleMQVCLReceiverTest, AHandlerMayFreeItsReceiver)
{
  auto receiver = std::make_unique<TSimpleMQVCLReceiver>(fBus);
  int handled = 0;
  receiver->SubscribeData<int>([&](TSimpleMQReceiver&, const int&) {
    ++handled;
    receiver.reset();
  });
  TWitness witness(fBus);
  TSimpleMQThreadReceiver sender(fBus);
  PublishFromThread(sender, 10);
  ASSERT_TRUE(witness.WaitFor(10));
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(receiver, nullptr);
}

TEST_F(SimpleMQVCLReceiverTest, MessagesArrivingDuringADrainFollowTheBatchInOrder)
{
  TSimpleMQVCLReceiver receiver(fBus);
  TWitness witness(fBus);
  TSimpleMQThreadReceiver sender(fBus);
  std::vector<int> handled;
  receiver.SubscribeData<int>([&](TSimpleMQReceiver&, const int& iValue) {
    handled.push_back(iValue);
    if (iValue == 0) {
      sender.PublishData(1000);
      ASSERT_TRUE(witness.WaitFor(101));
    }
  });
  PublishFromThread(sender, 100);
  ASSERT_TRUE(witness.WaitFor(100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 101; }, WaitMs));
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(handled[size_t(i)], i);
  EXPECT_EQ(handled[100], 1000);
}
