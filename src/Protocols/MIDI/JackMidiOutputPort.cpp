#include "Protocols/MIDI/JackMidiOutputPort.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Classes/SimpleThread.h"
#include "Protocols/MIDI/JackClient.h"

namespace {

// A short message in the ring: its length, then its up to three bytes.
constexpr size_t ShortRecordSize = 4;
// Room for 4,095 short messages between two of JACK's cycles; a send finding it full fails.
constexpr size_t ShortRingSize = 16384;
// What a JACK MIDI port buffer needs besides one event's bytes: its own header and the event's
// (48 bytes in JACK 2), with room to spare.
constexpr size_t MidiBufferOverhead = 64;

// Sends through a JACK client of its own. Short messages go into a ring and a system-exclusive
// message into a slot of its own, both filled without waiting; JACK's process thread empties them
// into the port's buffer in every cycle. Whatever JACK's threads report (a message handed over, the
// server gone) reaches the callback through the port's thread "MIDI Out", since JACK's process
// thread must not wait for locks; JACK's threads wake it through a semaphore, which they may post.
class TJackMidiOutputPort final : public IMidiOutputPort {
public:
  explicit TJackMidiOutputPort(TMidiCallback iCallback) : fCallback(std::move(iCallback)) { ::sem_init(&fWake, 0, 0); }

  ~TJackMidiOutputPort() override
  {
    if (fReporter) {
      fReporter->Terminate();
      ::sem_post(&fWake);
      fReporter.reset();
    }
    if (fClient)
      jack_client_close(fClient);  // JACK's threads end: nothing below is used by them afterwards
    if (fShortMessages)
      jack_ringbuffer_free(fShortMessages);
    ::sem_destroy(&fWake);
  }

  TMidiError Open(const char* iClientName, unsigned iIndex)
  {
    fClient = OpenJackClient(iClientName);
    if (!fClient)
      return {Midi::NoDriver, "no JACK server is running"};
    const std::vector<std::string> targets = MidiInputPortNames();
    if (iIndex >= targets.size())
      return {Midi::BadDeviceID, {}};
    fPort = jack_port_register(fClient, "MIDI Out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!fPort)
      return {Midi::Failed, "JACK refused the port"};
    const size_t bufferSize = jack_port_type_get_buffer_size(fClient, JACK_DEFAULT_MIDI_TYPE);
    fLongMessageLimit = bufferSize > MidiBufferOverhead ? bufferSize - MidiBufferOverhead : 0;
    fShortMessages = jack_ringbuffer_create(ShortRingSize);
    if (!fShortMessages)
      return {Midi::Failed, "no memory for the port's buffer"};
    jack_set_process_callback(fClient, &Process, this);
    jack_on_info_shutdown(fClient, &ShutDown, this);
    if (jack_activate(fClient) != 0)
      return {Midi::Failed, "JACK did not activate the client"};
    if (jack_connect(fClient, jack_port_name(fPort), targets[iIndex].c_str()) != 0)
      return {Midi::Failed, "JACK did not connect the port to " + targets[iIndex]};
    // Only now, as it may close the client: what JACK reported before waits in the semaphore.
    fReporter = std::make_unique<TSimpleThread>(
        true, [this](TSimpleThread::TControl& iThread) { Report(iThread); }, "MIDI Out");
    fReporter->Start();
    return {};
  }

  uint32_t SendShortMessage(uint32_t iMessage) override
  {
    if (fClosed.load(std::memory_order_acquire))
      return Midi::NotOpen;
    const uint8_t status = uint8_t(iMessage);
    const char record[ShortRecordSize] = {char(Midi::ShortMessageLength(status)), char(status), char(iMessage >> 8),
                                          char(iMessage >> 16)};
    std::lock_guard guard(fShortWriteLock);
    if (jack_ringbuffer_write_space(fShortMessages) < ShortRecordSize)
      return Midi::NotReady;
    jack_ringbuffer_write(fShortMessages, record, ShortRecordSize);
    return Midi::NoError;
  }

  uint32_t SendLongMessage(std::vector<uint8_t> iMessage) override
  {
    if (iMessage.empty() || iMessage.size() > fLongMessageLimit)
      return Midi::InvalidParam;
    if (fClosed.load(std::memory_order_acquire))
      return Midi::NotOpen;
    std::lock_guard guard(fLongWriteLock);
    if (fLongMessageWaiting.load(std::memory_order_acquire))
      return Midi::NotReady;
    fLongMessage = std::move(iMessage);
    fLongMessageWaiting.store(true, std::memory_order_release);
    return Midi::NoError;
  }

  size_t LongMessageLimit() const override { return fLongMessageLimit; }

  std::string ClosedReason() const override
  {
    return fClosed.load(std::memory_order_acquire) ? fClosedReason : std::string();
  }

private:
  std::vector<std::string> MidiInputPortNames() const
  {
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(fClient, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
      for (const char** port = ports; *port; ++port)
        names.emplace_back(*port);
      jack_free(ports);
    }
    return names;
  }

  // On JACK's process thread: nothing here waits or allocates.
  static int Process(jack_nframes_t iFrames, void* iPort)
  {
    auto& port = *static_cast<TJackMidiOutputPort*>(iPort);
    void* buffer = jack_port_get_buffer(port.fPort, iFrames);
    jack_midi_clear_buffer(buffer);
    // The system-exclusive message first, into the empty buffer, which it fits by the limit.
    if (port.fLongMessageWaiting.load(std::memory_order_acquire) &&
        jack_midi_event_write(buffer, 0, port.fLongMessage.data(), port.fLongMessage.size()) == 0) {
      port.fLongMessageWaiting.store(false, std::memory_order_release);
      port.fLongMessageSent.store(true, std::memory_order_release);
      ::sem_post(&port.fWake);
    }
    char record[ShortRecordSize];
    while (jack_ringbuffer_peek(port.fShortMessages, record, ShortRecordSize) == ShortRecordSize) {
      const auto* bytes = reinterpret_cast<const jack_midi_data_t*>(record + 1);
      if (jack_midi_event_write(buffer, 0, bytes, static_cast<size_t>(record[0])) != 0)
        break;  // the buffer is full: the rest goes in the next cycle
      jack_ringbuffer_read_advance(port.fShortMessages, ShortRecordSize);
    }
    return 0;
  }

  // On a thread of JACK's once the server has gone away.
  static void ShutDown(jack_status_t, const char* iReason, void* iPort)
  {
    auto& port = *static_cast<TJackMidiOutputPort*>(iPort);
    port.fClosedReason = iReason ? iReason : "the JACK server has gone away";
    port.fClosed.store(true, std::memory_order_release);
    ::sem_post(&port.fWake);
  }

  void Report(TSimpleThread::TControl& iThread)
  {
    bool closeReported = false;
    while (!iThread.Terminated()) {
      while (::sem_wait(&fWake) != 0 && errno == EINTR) {
      }
      if (iThread.Terminated())
        return;
      if (fLongMessageSent.exchange(false, std::memory_order_acq_rel))
        fCallback(Midi::MOM_DONE, 0, 0);
      if (fClosed.load(std::memory_order_acquire) && !closeReported) {
        // JACK asks that the client be closed on a thread other than its own.
        jack_client_close(fClient);
        fClient = nullptr;
        closeReported = true;
        fCallback(Midi::MOM_CLOSE, 0, 0);
      }
    }
  }

  const TMidiCallback fCallback;
  jack_client_t* fClient = nullptr;  // set by Open; closed by the thread "MIDI Out" once the server is gone
  jack_port_t* fPort = nullptr;
  size_t fLongMessageLimit = 0;

  std::mutex fShortWriteLock;  // the ring takes one writer at a time
  jack_ringbuffer_t* fShortMessages = nullptr;

  std::mutex fLongWriteLock;
  std::vector<uint8_t> fLongMessage;  // JACK's process thread reads it while the waiting mark is set
  std::atomic<bool> fLongMessageWaiting = false;
  std::atomic<bool> fLongMessageSent = false;

  std::string fClosedReason;  // written once, before the closed mark
  std::atomic<bool> fClosed = false;

  sem_t fWake;
  std::unique_ptr<TSimpleThread> fReporter;
};

}  // namespace

std::unique_ptr<IMidiOutputPort> OpenJackMidiOutput(const char* iClientName, unsigned iIndex, TMidiCallback iCallback,
                                                    TMidiError& oError)
{
  auto port = std::make_unique<TJackMidiOutputPort>(std::move(iCallback));
  oError = port->Open(iClientName, iIndex);
  if (oError.Code != Midi::NoError)
    return nullptr;
  return port;
}
