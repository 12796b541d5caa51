#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "Protocols/HID/HID.h"
#include "Protocols/HID/KeyImage.h"

// The Elgato Stream Deck keypads: a grid of keys, each a small display. One device class per model
// reads the key report, sets the brightness, resets the device and uploads one key image in the
// model's own format. Keys are numbered from 0 in the order the connection presents them.

enum class TStreamDeckModel { sdmUnknown, sdmV1, sdmV2, sdmMini, sdmXL };

constexpr uint16_t StreamDeckVendorID = 0x0FD9;

// The model of the USB IDs: vendor 0x0FD9 with product 0x0060 (V1), 0x006D (V2), 0x0063 (Mini) or
// 0x006C (XL); any other IDs are sdmUnknown.
TStreamDeckModel StreamDeckModelOf(int32_t iVendorID, int32_t iProductID);
// The keys of the model: 15, 15, 6, 32; none for sdmUnknown.
int StreamDeckKeyCount(TStreamDeckModel iModel);
// The device class of a known model.
THIDDeviceClass StreamDeckDeviceClass(TStreamDeckModel iModel);

class TBaseStreamDeckHIDDevice : public THIDDevice {
public:
  using THIDDevice::THIDDevice;

  virtual int GetKeyCount() const = 0;
  // Width and height of a key image in pixels.
  virtual int GetImageSize() const = 0;
  // The index into the key states of a report for a key in presentation order.
  virtual int TranslateKey(uint8_t iKey) const { return iKey; }
  // The key states of one input report whose report ID (first byte) is 1: one per key, true while
  // the key is down. False, and no states, for a report too short to hold them.
  virtual bool TryParseKeyReport(std::span<const uint8_t> iReport, std::vector<bool>& oStates) const = 0;
  // The brightness in percent, clamped to 0..100.
  virtual void SetBrightness(uint8_t iPercent) = 0;
  virtual void Reset() = 0;

  // Takes one input report: false for a report other than a key report (report ID 1) that holds
  // every key. Otherwise, for each key in presentation order whose state differs from ioDown[key],
  // stores the new state there and calls iChanged(key, down); ioDown holds one state per key.
  bool ReadKeyChanges(std::span<const uint8_t> iReport, std::vector<bool>& ioDown,
                      const std::function<void(int iKey, bool iDown)>& iChanged) const;

  // Uploads the image (left as it is) to the key, its pages in a row that no other write interrupts.
  // A key at or above the key count is refused: nothing is sent and the result is false.
  bool SetImage(uint8_t iKey, const TKeyImage& iImage);
  // A black image of the model's size.
  TKeyImage PrepareImage() const;

protected:
  // The states of the key count's bytes from iOffset on, each true when it is 1.
  bool ParseKeyStates(std::span<const uint8_t> iReport, size_t iOffset, std::vector<bool>& oStates) const;
  // Turns, encodes and sends the image of a key below the key count, under the write lock.
  virtual void UploadImage(uint8_t iKey, const TKeyImage& iImage) = 0;
};

// The first generation: key states from byte 1, 17-byte feature reports, BMP images.
class TBaseStreamDeckGen1Device : public TBaseStreamDeckHIDDevice {
public:
  using TBaseStreamDeckHIDDevice::TBaseStreamDeckHIDDevice;

  bool TryParseKeyReport(std::span<const uint8_t> iReport, std::vector<bool>& oStates) const override;
  void SetBrightness(uint8_t iPercent) override;
  void Reset() override;
};

// The second generation: key states from byte 4, 32-byte feature reports, JPEG images turned by
// half a turn in pages of up to 1016 bytes.
class TBaseStreamDeckGen2Device : public TBaseStreamDeckHIDDevice {
public:
  using TBaseStreamDeckHIDDevice::TBaseStreamDeckHIDDevice;

  bool TryParseKeyReport(std::span<const uint8_t> iReport, std::vector<bool>& oStates) const override;
  void SetBrightness(uint8_t iPercent) override;
  void Reset() override;

protected:
  void UploadImage(uint8_t iKey, const TKeyImage& iImage) override;
};

// The original Stream Deck: 15 keys of 72 pixels, whose report mirrors each row of five; images
// turned by half a turn, as BMP in two halves of reports of 8191 bytes.
class TStreamDeckV1HIDDevice final : public TBaseStreamDeckGen1Device {
public:
  using TBaseStreamDeckGen1Device::TBaseStreamDeckGen1Device;

  int GetKeyCount() const override { return 15; }
  int GetImageSize() const override { return 72; }
  int TranslateKey(uint8_t iKey) const override;

protected:
  void UploadImage(uint8_t iKey, const TKeyImage& iImage) override;
};

// The Mini: 6 keys of 80 pixels; images transposed, as BMP in pages of 1008 bytes.
class TStreamDeckMiniHIDDevice final : public TBaseStreamDeckGen1Device {
public:
  using TBaseStreamDeckGen1Device::TBaseStreamDeckGen1Device;

  int GetKeyCount() const override { return 6; }
  int GetImageSize() const override { return 80; }

protected:
  void UploadImage(uint8_t iKey, const TKeyImage& iImage) override;
};

// The second edition of the original: 15 keys of 72 pixels.
class TStreamDeckV2HIDDevice final : public TBaseStreamDeckGen2Device {
public:
  using TBaseStreamDeckGen2Device::TBaseStreamDeckGen2Device;

  int GetKeyCount() const override { return 15; }
  int GetImageSize() const override { return 72; }
};

// The XL: 32 keys of 96 pixels.
class TStreamDeckXLHIDDevice final : public TBaseStreamDeckGen2Device {
public:
  using TBaseStreamDeckGen2Device::TBaseStreamDeckGen2Device;

  int GetKeyCount() const override { return 32; }
  int GetImageSize() const override { return 96; }
};
