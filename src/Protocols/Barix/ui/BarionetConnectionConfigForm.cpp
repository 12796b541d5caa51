/*
 * Adds the Barionet fields to the dialog, moves them to and from the configuration, and can fill
 * the counts by asking the device. The edits, their captions and the configuration's counts share
 * one index, the numeric value of TBarionetIOType. Retrieval runs on a worker thread that shares a
 * TIOListQuery with the dialog, which polls for its end. Retrieved counts only go into the edits;
 * DoSave is what writes them to the configuration.
 */
#include "Protocols/Barix/ui/BarionetConnectionConfigForm.h"

#include "Classes/Format.h"
#include "Classes/TcpSocket.h"
#include "Classes/Tools.h"
#include "GUI/QtText.h"
#include "GUI/WindowTools.h"
#include "Protocols/Barix/BarionetLines.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// One device query, shared by the dialog and the thread that runs it.
struct TIOListQuery {
  // The worker talks through it while the dialog may disconnect it to break off the query.
  TTcpSocket Socket;
  // Reply and Error are written by the worker and read by the dialog only after the join, so they
  // need no lock.
  std::string Reply;
  std::string Error;
  std::atomic<bool> Done = false;
};

}  // namespace

TBarionetConnectionConfigForm::TBarionetConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                             TBaseConnectionConfigData& iConfigData, bool iIsNew)
  : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  cbUDPMode = new QCheckBox(QStringLiteral("Use UDP with local port:"), gbNetwork);
  cbUDPMode->setObjectName(QStringLiteral("cbUDPMode"));
  edUDPPort = NewDigitsEdit(QStringLiteral("edUDPPort"), 5, gbNetwork);
  // Needs the base form to have given gbNetwork a QFormLayout; for any other layout the cast
  // yields null.
  qobject_cast<QFormLayout*>(gbNetwork->layout())->addRow(cbUDPMode, edUDPPort);
  gbNetwork->setFixedHeight(106);

  auto* gbIOPorts = new QGroupBox(QStringLiteral("I/O Ports"), tsGeneral);
  gbIOPorts->setObjectName(QStringLiteral("gbIOPorts"));
  // Two columns of label and count, the button below them.
  auto* fields = new QGridLayout(gbIOPorts);
  // Must stay in the order of TBarionetIOType, since DoLoad and DoSave match edits to counts by
  // index alone.
  const std::pair<const char*, const char*> edits[] = {
      {"edIOAnalogIn", "Analog Inputs:"},   {"edIODigitalIn", "Digital Inputs:"}, {"edIOAnalogOut", "Analog Outputs:"},
      {"edIODigitalOut", "Digital Outputs:"}, {"edIOIROut", "IR Outputs:"},        {"edIORelay", "Relays:"},
      {"edIOTemperature", "Temperature Sensors:"},
  };
  for (size_t i = 0; i < fIOEdits.size(); ++i) {
    fIOEdits[i] = NewDigitsEdit(QString::fromLatin1(edits[i].first), 2, gbIOPorts);  // at most 99 of a kind
    // Fills four rows downwards before moving right: entry 5, the relays, lands in row 1 with its
    // label in column 2 and its edit in column 3.
    const int row = static_cast<int>(i % 4);
    const int column = static_cast<int>(i / 4) * 2;
    fields->addWidget(new QLabel(QString::fromLatin1(edits[i].second), gbIOPorts), row, column);
    fields->addWidget(fIOEdits[i], row, column + 1);
  }
  btnRetrieveProperties = new QPushButton(QStringLiteral("Retrieve from Device"), gbIOPorts);
  btnRetrieveProperties->setObjectName(QStringLiteral("btnRetrieveProperties"));
  fields->addWidget(btnRetrieveProperties, 4, 0, 1, 4, Qt::AlignLeft);
  connect(btnRetrieveProperties, &QPushButton::clicked, this, &TBarionetConnectionConfigForm::btnRetrievePropertiesClick);
  AddToGeneralPage(gbIOPorts);
  setMinimumHeight(minimumHeight() + 110);
  resize(width(), minimumHeight());
}

void TBarionetConnectionConfigForm::DoLoad()
{
  TBaseTCPConnectionConfigForm::DoLoad();
  const auto& config = dynamic_cast<const TBarionetConnectionConfigData&>(ConfigData());
  cbUDPMode->setChecked(config.UDPMode);
  edUDPPort->setText(QString::number(config.UDPPort));
  ShowIOList(config.IOList);
}

void TBarionetConnectionConfigForm::DoSave()
{
  TBaseTCPConnectionConfigForm::DoSave();
  auto& config = dynamic_cast<TBarionetConnectionConfigData&>(ConfigData());
  config.UDPMode = cbUDPMode->isChecked();
  // Text that gives no number keeps the port configured before, whereas for a count below it means
  // 0.
  config.UDPPort = TryStrToInt(edUDPPort->text().toStdString()).value_or(config.UDPPort);
  for (size_t i = 0; i < fIOEdits.size(); ++i)
    config.IOList[i] = BoundedBarionetIOCount(TryStrToInt(fIOEdits[i]->text().toStdString()).value_or(0));
}

void TBarionetConnectionConfigForm::ShowIOList(const TBarionetIOList& iIOList)
{
  for (size_t i = 0; i < fIOEdits.size(); ++i)
    fIOEdits[i]->setText(QString::number(iIOList[i]));
}

void TBarionetConnectionConfigForm::btnRetrievePropertiesClick()
{
  // Host and port are read here and copied into the worker, because widgets may be used only on
  // the GUI thread.
  const std::string host = edHost->text().toStdString();
  int port;
  try {
    port = StrToInt(edPort->text().toStdString());
  } catch (const std::exception& e) {
    ShowPlainMessage(this, ToQString(e.what()));
    return;
  }

  auto query = std::make_shared<TIOListQuery>();
  std::thread worker([query, host, port] {
    // An exception that left the thread function would terminate the program, so its text is kept
    // for the dialog to show.
    try {
      query->Reply = QueryBarionetIOList(query->Socket, host, port);
    } catch (const std::exception& e) {
      query->Error = e.what();
    }
    // Set last and also after an error; otherwise the progress box would stay open until
    // cancelled.
    query->Done = true;
  });
  // Minimum and maximum both 0 make it a busy indicator, as the query has no measurable progress.
  QProgressDialog progress(QStringLiteral("Asking the device for its I/O ports..."), QStringLiteral("Cancel"), 0, 0, this);
  progress.setObjectName(QStringLiteral("dlgRetrieveProgress"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  QTimer poll;
  // The timer fires on the GUI thread inside the event loop of exec, so the worker itself never
  // touches a widget.
  connect(&poll, &QTimer::timeout, &progress, [&] {
    if (query->Done)
      progress.done(QDialog::Accepted);
  });
  poll.start(20);
  const bool cancelled = progress.exec() != QDialog::Accepted;
  // Has to come before the join, or Cancel would leave the dialog blocked until the query's own
  // time-outs expire.
  query->Socket.Disconnect();  // ends a query in progress at once
  // Joined on the cancelled path too, since destroying a thread that is still joinable terminates
  // the program.
  worker.join();
  if (cancelled)
    return;

  // Checked first because a failed query leaves the reply empty as well and would otherwise be
  // shown as a time-out.
  if (!query->Error.empty()) {
    ShowPlainMessage(this, ToQString(query->Error));
  } else if (query->Reply.empty()) {
    ShowPlainMessage(this, QStringLiteral("Error: Read timeout"));
  } else if (const std::optional<TBarionetIOList> ioList = ParseBarionetIOReply(query->Reply)) {
    ShowIOList(*ioList);
  } else {
    // Reached by a line with the right prefix but the wrong number of fields, such as "io,4,4".
    ShowPlainMessage(this, ToQString(Format("Cannot parse reply: %s", query->Reply)));
  }
}

void RegisterBarionetForms()
{
  TBaseConnectionConfigForm::Register<TBarionetConnectionConfigData, TBarionetConnectionConfigForm>();
}
