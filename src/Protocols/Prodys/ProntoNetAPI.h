#pragma once

#include "EnumHelpers.h"

#include <string_view>

// The enumerations of the ProntoNet control protocol. Each value's ordinal is its number on the
// wire; its key and ID are its name without the prefix.
namespace ProntoNetAPI {

enum _eLineStatus {
  LineStatus_NoPhysicalLine,
  LineStatus_Disconnected,
  LineStatus_Disconnecting,
  LineStatus_Calling,
  LineStatus_ReceivingCall,
  LineStatus_Connected_Called,
  LineStatus_Connected_Received,
  LineStatus_CallRejected,
  LineStatus_NotAvailable,
};

enum _eIPCallType {
  IPCallType_UnicastBidirectional,
  IPCallType_UnicastUnidirectional_Tx,
  IPCallType_Multicast_Tx,
  IPCallType_Multicast_Rx,
  IPCallType_UnicastUnidirectional_Rx,
};

}  // namespace ProntoNetAPI

template <>
struct TEnumInfo<ProntoNetAPI::_eLineStatus> {
  static constexpr std::string_view Prefix = "LineStatus_";
  static constexpr TEnumItem<ProntoNetAPI::_eLineStatus> Items[] = {
      {.Value = ProntoNetAPI::LineStatus_NoPhysicalLine, .Key = "NoPhysicalLine"},
      {.Value = ProntoNetAPI::LineStatus_Disconnected, .Key = "Disconnected"},
      {.Value = ProntoNetAPI::LineStatus_Disconnecting, .Key = "Disconnecting"},
      {.Value = ProntoNetAPI::LineStatus_Calling, .Key = "Calling"},
      {.Value = ProntoNetAPI::LineStatus_ReceivingCall, .Key = "ReceivingCall"},
      {.Value = ProntoNetAPI::LineStatus_Connected_Called, .Key = "Connected_Called"},
      {.Value = ProntoNetAPI::LineStatus_Connected_Received, .Key = "Connected_Received"},
      {.Value = ProntoNetAPI::LineStatus_CallRejected, .Key = "CallRejected"},
      {.Value = ProntoNetAPI::LineStatus_NotAvailable, .Key = "NotAvailable"},
  };
};

template <>
struct TEnumInfo<ProntoNetAPI::_eIPCallType> {
  static constexpr std::string_view Prefix = "IPCallType_";
  static constexpr TEnumItem<ProntoNetAPI::_eIPCallType> Items[] = {
      {.Value = ProntoNetAPI::IPCallType_UnicastBidirectional, .Key = "UnicastBidirectional"},
      {.Value = ProntoNetAPI::IPCallType_UnicastUnidirectional_Tx, .Key = "UnicastUnidirectional_Tx"},
      {.Value = ProntoNetAPI::IPCallType_Multicast_Tx, .Key = "Multicast_Tx"},
      {.Value = ProntoNetAPI::IPCallType_Multicast_Rx, .Key = "Multicast_Rx"},
      {.Value = ProntoNetAPI::IPCallType_UnicastUnidirectional_Rx, .Key = "UnicastUnidirectional_Rx"},
  };
};
