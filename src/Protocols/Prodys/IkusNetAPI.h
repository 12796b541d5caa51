#pragma once

#include "EnumHelpers.h"

#include <string_view>

// The enumerations of the IkusNet protocol. Each value's ordinal is its number on the wire; its key
// and ID are its name without the prefix.
namespace IkusNetAPI {

enum _eIkusNetLineStatus {
  IkusNetLineStatus_NoPhysicalLine,
  IkusNetLineStatus_Disconnected,
  IkusNetLineStatus_Disconnecting,
  IkusNetLineStatus_Calling,
  IkusNetLineStatus_ReceivingCall,
  IkusNetLineStatus_Connected_Called,
  IkusNetLineStatus_Connected_Received,
  IkusNetLineStatus_NotAvailable,
  IkusNetLineStatus_NegotiatingDhcp,
  IkusNetLineStatus_Reconnecting,
  IkusNetLineStatus_Connected_TestingLine,
  IkusNetLineStatus_Connected_UploadingFile,
  IkusNetLineStatus_Connected_DownloadingFile,
  IkusNetLineStatus_Initializing,
};

enum _eIkusNetIPCallType {
  IkusNetIPCallType_Invalid,
  IkusNetIPCallType_UnicastBidirectional,
  IkusNetIPCallType_UnicastUnidirectional_Tx,
  IkusNetIPCallType_UnicastUnidirectional_Rx,
  IkusNetIPCallType_Multicast_Tx,
  IkusNetIPCallType_Multicast_Rx,
  IkusNetIPCallType_UnicastBidirectionalAsymmetrical,
};

enum _eIkusNetCallContent {
  IkusNetCallContent_Invalid,
  IkusNetCallContent_Audio,
  IkusNetCallContent_Video,
  IkusNetCallContent_AudioVideo,
};

}  // namespace IkusNetAPI

template <>
struct TEnumInfo<IkusNetAPI::_eIkusNetLineStatus> {
  static constexpr std::string_view Prefix = "IkusNetLineStatus_";
  static constexpr TEnumItem<IkusNetAPI::_eIkusNetLineStatus> Items[] = {
      {.Value = IkusNetAPI::IkusNetLineStatus_NoPhysicalLine, .Key = "NoPhysicalLine"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Disconnected, .Key = "Disconnected"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Disconnecting, .Key = "Disconnecting"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Calling, .Key = "Calling"},
      {.Value = IkusNetAPI::IkusNetLineStatus_ReceivingCall, .Key = "ReceivingCall"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Connected_Called, .Key = "Connected_Called"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Connected_Received, .Key = "Connected_Received"},
      {.Value = IkusNetAPI::IkusNetLineStatus_NotAvailable, .Key = "NotAvailable"},
      {.Value = IkusNetAPI::IkusNetLineStatus_NegotiatingDhcp, .Key = "NegotiatingDhcp"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Reconnecting, .Key = "Reconnecting"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Connected_TestingLine, .Key = "Connected_TestingLine"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Connected_UploadingFile, .Key = "Connected_UploadingFile"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Connected_DownloadingFile, .Key = "Connected_DownloadingFile"},
      {.Value = IkusNetAPI::IkusNetLineStatus_Initializing, .Key = "Initializing"},
  };
};

template <>
struct TEnumInfo<IkusNetAPI::_eIkusNetIPCallType> {
  static constexpr std::string_view Prefix = "IkusNetIPCallType_";
  static constexpr TEnumItem<IkusNetAPI::_eIkusNetIPCallType> Items[] = {
      {.Value = IkusNetAPI::IkusNetIPCallType_Invalid, .Key = "Invalid"},
      {.Value = IkusNetAPI::IkusNetIPCallType_UnicastBidirectional, .Key = "UnicastBidirectional"},
      {.Value = IkusNetAPI::IkusNetIPCallType_UnicastUnidirectional_Tx, .Key = "UnicastUnidirectional_Tx"},
      {.Value = IkusNetAPI::IkusNetIPCallType_UnicastUnidirectional_Rx, .Key = "UnicastUnidirectional_Rx"},
      {.Value = IkusNetAPI::IkusNetIPCallType_Multicast_Tx, .Key = "Multicast_Tx"},
      {.Value = IkusNetAPI::IkusNetIPCallType_Multicast_Rx, .Key = "Multicast_Rx"},
      {.Value = IkusNetAPI::IkusNetIPCallType_UnicastBidirectionalAsymmetrical,
       .Key = "UnicastBidirectionalAsymmetrical"},
  };
};

template <>
struct TEnumInfo<IkusNetAPI::_eIkusNetCallContent> {
  static constexpr std::string_view Prefix = "IkusNetCallContent_";
  static constexpr TEnumItem<IkusNetAPI::_eIkusNetCallContent> Items[] = {
      {.Value = IkusNetAPI::IkusNetCallContent_Invalid, .Key = "Invalid"},
      {.Value = IkusNetAPI::IkusNetCallContent_Audio, .Key = "Audio"},
      {.Value = IkusNetAPI::IkusNetCallContent_Video, .Key = "Video"},
      {.Value = IkusNetAPI::IkusNetCallContent_AudioVideo, .Key = "AudioVideo"},
  };
};
