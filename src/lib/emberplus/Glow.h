#pragma once

#include "lib/emberplus/Ber.h"

#include <cstdint>
#include <string>
#include <vector>

// The Glow DTD of Ember+ (Lawo, "Ember+ Documentation", Glow DTD ASN.1 module "EmberPlus-Glow"):
// its tags, codes and the records the reader delivers and the writer takes.
namespace EmberPlus {

namespace GlowTag {

// Application tags of the Glow types.
inline constexpr Ber::Tag Root = Ber::Application(0);
inline constexpr Ber::Tag Parameter = Ber::Application(1);
inline constexpr Ber::Tag Command = Ber::Application(2);
inline constexpr Ber::Tag Node = Ber::Application(3);
inline constexpr Ber::Tag ElementCollection = Ber::Application(4);
inline constexpr Ber::Tag StreamEntry = Ber::Application(5);
inline constexpr Ber::Tag StreamCollection = Ber::Application(6);
inline constexpr Ber::Tag StringIntegerPair = Ber::Application(7);
inline constexpr Ber::Tag StringIntegerCollection = Ber::Application(8);
inline constexpr Ber::Tag QualifiedParameter = Ber::Application(9);
inline constexpr Ber::Tag QualifiedNode = Ber::Application(10);
inline constexpr Ber::Tag RootElementCollection = Ber::Application(11);
inline constexpr Ber::Tag StreamDescription = Ber::Application(12);
inline constexpr Ber::Tag Matrix = Ber::Application(13);
inline constexpr Ber::Tag Target = Ber::Application(14);
inline constexpr Ber::Tag Source = Ber::Application(15);
inline constexpr Ber::Tag Connection = Ber::Application(16);
inline constexpr Ber::Tag QualifiedMatrix = Ber::Application(17);
inline constexpr Ber::Tag Label = Ber::Application(18);
inline constexpr Ber::Tag Function = Ber::Application(19);
inline constexpr Ber::Tag QualifiedFunction = Ber::Application(20);
inline constexpr Ber::Tag TupleItemDescription = Ber::Application(21);
inline constexpr Ber::Tag Invocation = Ber::Application(22);
inline constexpr Ber::Tag InvocationResult = Ber::Application(23);
inline constexpr Ber::Tag Template = Ber::Application(24);
inline constexpr Ber::Tag QualifiedTemplate = Ber::Application(25);

// Context tags of the members. Every member is explicitly tagged: [n] wraps the universal value.
// Node, Parameter, Matrix: number [0] (qualified forms: path [0]), contents [1], children [2];
// Matrix also targets [3], sources [4], connections [5].
inline constexpr Ber::Tag Number = Ber::Context(0);
inline constexpr Ber::Tag Path = Ber::Context(0);
inline constexpr Ber::Tag Contents = Ber::Context(1);
inline constexpr Ber::Tag Children = Ber::Context(2);
inline constexpr Ber::Tag MatrixConnections = Ber::Context(5);
// Items of ElementCollection, RootElementCollection and the matrix collections.
inline constexpr Ber::Tag CollectionItem = Ber::Context(0);

// NodeContents (a SET).
namespace NodeContents {
inline constexpr Ber::Tag Identifier = Ber::Context(0);
inline constexpr Ber::Tag Description = Ber::Context(1);
inline constexpr Ber::Tag IsRoot = Ber::Context(2);
inline constexpr Ber::Tag IsOnline = Ber::Context(3);
}  // namespace NodeContents

// ParameterContents (a SET).
namespace ParameterContents {
inline constexpr Ber::Tag Identifier = Ber::Context(0);
inline constexpr Ber::Tag Description = Ber::Context(1);
inline constexpr Ber::Tag Value = Ber::Context(2);
inline constexpr Ber::Tag Minimum = Ber::Context(3);
inline constexpr Ber::Tag Maximum = Ber::Context(4);
inline constexpr Ber::Tag Access = Ber::Context(5);
inline constexpr Ber::Tag Format = Ber::Context(6);
inline constexpr Ber::Tag Enumeration = Ber::Context(7);
inline constexpr Ber::Tag Factor = Ber::Context(8);
inline constexpr Ber::Tag IsOnline = Ber::Context(9);
inline constexpr Ber::Tag Formula = Ber::Context(10);
inline constexpr Ber::Tag Step = Ber::Context(11);
inline constexpr Ber::Tag Default = Ber::Context(12);
inline constexpr Ber::Tag Type = Ber::Context(13);
}  // namespace ParameterContents

// MatrixContents (a SET).
namespace MatrixContents {
inline constexpr Ber::Tag Identifier = Ber::Context(0);
inline constexpr Ber::Tag Description = Ber::Context(1);
inline constexpr Ber::Tag Type = Ber::Context(2);
inline constexpr Ber::Tag AddressingMode = Ber::Context(3);
inline constexpr Ber::Tag TargetCount = Ber::Context(4);
inline constexpr Ber::Tag SourceCount = Ber::Context(5);
inline constexpr Ber::Tag MaximumTotalConnects = Ber::Context(6);
inline constexpr Ber::Tag MaximumConnectsPerTarget = Ber::Context(7);
inline constexpr Ber::Tag ParametersLocation = Ber::Context(8);
}  // namespace MatrixContents

// Connection.
namespace ConnectionMember {
inline constexpr Ber::Tag Target = Ber::Context(0);
inline constexpr Ber::Tag Sources = Ber::Context(1);
inline constexpr Ber::Tag Operation = Ber::Context(2);
inline constexpr Ber::Tag Disposition = Ber::Context(3);
}  // namespace ConnectionMember

// Command.
namespace CommandMember {
inline constexpr Ber::Tag Number = Ber::Context(0);
inline constexpr Ber::Tag DirFieldMask = Ber::Context(1);
}  // namespace CommandMember

}  // namespace GlowTag

// Field flags: which fields of a node or parameter a report carries (the bit values of the
// libember_slim reader).
enum GlowFieldFlag : uint32_t {
  GlowFieldIdentifier = 0x1,
  GlowFieldDescription = 0x2,
  GlowFieldValue = 0x4,
  GlowFieldMinimum = 0x8,
  GlowFieldMaximum = 0x10,
  GlowFieldAccess = 0x20,
  GlowFieldFormat = 0x40,
  GlowFieldFactor = 0x80,
  GlowFieldIsOnline = 0x100,
  GlowFieldStep = 0x200,
  GlowFieldDefaultValue = 0x400,
  GlowFieldType = 0x800,
  GlowFieldFormula = 0x2000,
  GlowFieldEnumeration = 0x4000,
  GlowFieldIsRoot = 0x20000,
  GlowFieldAll = 0xFFFFFFFF,
};

// ParameterType of the DTD; None (0) stands for a value of no type (NULL).
enum class EGlowParameterType : int32_t { None = 0, Integer = 1, Real = 2, String = 3, Boolean = 4, Trigger = 5,
                                          Enum = 6, Octets = 7 };
enum class EGlowAccess : int32_t { None = 0, Read = 1, Write = 2, ReadWrite = 3 };
enum class EGlowConnectionOperation : int32_t { Absolute = 0, Connect = 1, Disconnect = 2 };
enum class EGlowConnectionDisposition : int32_t { Tally = 0, Modified = 1, Pending = 2, Locked = 3 };
enum class EGlowMatrixType : int32_t { OneToN = 0, OneToOne = 1, NToN = 2 };
enum class EGlowMatrixAddressingMode : int32_t { Linear = 0, NonLinear = 1 };
// The kind of element a qualified command is wrapped in.
enum class EGlowElementType : int32_t { Node = 0, Parameter = 1, Matrix = 2, Function = 3 };

// CommandType of the DTD.
inline constexpr int32_t GlowCommandSubscribe = 30;
inline constexpr int32_t GlowCommandUnsubscribe = 31;
inline constexpr int32_t GlowCommandGetDirectory = 32;

// A path holds at most this many numbers (the depth libember_slim supports).
inline constexpr size_t GlowMaxPathLength = 32;

// Value and default value of a parameter: only the member of Flag's type is meaningful. Texts
// are the bytes as sent (UTF-8 by the DTD).
struct GlowValue {
  EGlowParameterType Flag = EGlowParameterType::None;
  int64_t Integer = 0;
  double Real = 0;
  bool Boolean = false;
  std::string String;
  std::vector<uint8_t> Octets;
};

// Minimum and maximum: Integer or Real; None for a NULL.
struct GlowMinMax {
  EGlowParameterType Flag = EGlowParameterType::None;
  int64_t Integer = 0;
  double Real = 0;
};

struct GlowNode {
  std::string Identifier;
  std::string Description;
  bool IsRoot = false;
  bool IsOnline = true;
};

struct GlowParameter {
  std::string Identifier;
  std::string Description;
  GlowValue Value;
  GlowMinMax Minimum;
  GlowMinMax Maximum;
  EGlowAccess Access = EGlowAccess::Read;
  std::string Format;
  int32_t Factor = 1;
  bool IsOnline = true;
  int32_t Step = 0;
  GlowValue DefaultValue;
  EGlowParameterType Type = EGlowParameterType::None;
  std::string Formula;
  std::string Enumeration;
};

// ParametersLocation of a matrix: a base path or an inline number (CHOICE).
struct GlowParametersLocation {
  enum class EKind { None, BasePath, Inline };
  EKind Kind = EKind::None;
  std::vector<int32_t> BasePath;
  int32_t Inline = 0;

  bool operator==(const GlowParametersLocation&) const = default;
};

struct GlowMatrix {
  std::string Identifier;
  std::string Description;
  EGlowMatrixType Type = EGlowMatrixType::OneToN;
  EGlowMatrixAddressingMode AddressingMode = EGlowMatrixAddressingMode::Linear;
  int32_t TargetCount = 0;
  int32_t SourceCount = 0;
  int32_t MaximumTotalConnects = 0;
  int32_t MaximumConnectsPerTarget = 0;
  GlowParametersLocation ParametersLocation;
};

struct GlowConnection {
  int32_t Target = 0;
  std::vector<int32_t> Sources;
  EGlowConnectionOperation Operation = EGlowConnectionOperation::Absolute;
  EGlowConnectionDisposition Disposition = EGlowConnectionDisposition::Tally;
};

struct GlowCommand {
  int32_t Number = GlowCommandGetDirectory;
  int32_t DirFieldMask = 0;  // 0 leaves the member out (the provider then sends all fields)
};

}  // namespace EmberPlus
