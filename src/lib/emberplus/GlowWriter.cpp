/*
 * Turns Glow commands, nodes, parameters, matrices and connections into BER and packs the bytes
 * into S101 frames. A caller brackets its Write... calls between BeginPackage and FinishPackage.
 * The writers append to the one Ber::Writer inside GlowOutput, so their order is the order on the
 * wire, and what one opens must be closed before the package sequence ends. The two root
 * containers stay open from the first package to the last, while the bytes are emptied after each
 * package. The small helpers at the top fix the nesting that the public functions share.
 */
#include "lib/emberplus/GlowWriter.h"

#include "lib/emberplus/EmberPlusError.h"
#include "lib/emberplus/S101.h"

namespace EmberPlus {

namespace {

// A Glow element as the Ember+ libraries write it: [0] item around the application type.
void BeginElement(Ber::Writer& ioWriter, Ber::Tag iType)
{
  // Two containers are opened per element, so each BeginElement needs one EndElement, which closes
  // both.
  ioWriter.BeginContainer(GlowTag::CollectionItem);
  ioWriter.BeginContainer(iType);
}

void EndElement(Ber::Writer& ioWriter)
{
  ioWriter.EndContainer();
  ioWriter.EndContainer();
}

// Opens the member tag and, inside it, the universal SET or SEQUENCE given by iType. There is no
// matching end helper: callers close the pair with two EndContainer calls.
void BeginSet(Ber::Writer& ioWriter, Ber::Tag iMember, uint32_t iType)
{
  ioWriter.BeginContainer(iMember);
  ioWriter.BeginContainer(Ber::Universal(iType));
}

void WritePath(Ber::Writer& ioWriter, std::span<const int32_t> iPath)
{
  // Checked before anything of the path is written. An empty path passes, so a caller that wants
  // the root must decide that itself, as WriteQualifiedCommand does.
  if (iPath.size() > GlowMaxPathLength)
    throw EEmberPlusAssertion(__FILE__, __LINE__);
  ioWriter.WriteExplicit(GlowTag::Path, [&] { ioWriter.WriteRelativeOid(iPath); });
}

void WriteInteger(Ber::Writer& ioWriter, Ber::Tag iMember, int64_t iValue)
{
  ioWriter.WriteExplicit(iMember, [&] { ioWriter.WriteInteger(iValue); });
}

void WriteString(Ber::Writer& ioWriter, Ber::Tag iMember, const std::string& iValue)
{
  ioWriter.WriteExplicit(iMember, [&] { ioWriter.WriteUtf8String(iValue); });
}

void WriteBoolean(Ber::Writer& ioWriter, Ber::Tag iMember, bool iValue)
{
  ioWriter.WriteExplicit(iMember, [&] { ioWriter.WriteBoolean(iValue); });
}

void WriteValue(Ber::Writer& ioWriter, Ber::Tag iMember, const GlowValue& iValue)
{
  // The flag picks the member of iValue that is read, inside the explicit member tag. Enum shares
  // the Integer member, so on the wire it looks the same as an integer.
  ioWriter.WriteExplicit(iMember, [&] {
    switch (iValue.Flag) {
    case EGlowParameterType::Integer:
    case EGlowParameterType::Enum: ioWriter.WriteInteger(iValue.Integer); break;
    case EGlowParameterType::Real: ioWriter.WriteReal(iValue.Real); break;
    case EGlowParameterType::String: ioWriter.WriteUtf8String(iValue.String); break;
    case EGlowParameterType::Boolean: ioWriter.WriteBoolean(iValue.Boolean); break;
    case EGlowParameterType::Octets: ioWriter.WriteOctetString(iValue.Octets); break;
    // A provider fires a trigger on any written value and ignores it; NULL joined the Value
    // choice late and older providers refuse it, so a trigger (and a value of no type) goes out
    // as the INTEGER 0 that every provider decodes.
    default: ioWriter.WriteInteger(0); break;
    }
  });
}

void WriteMinMax(Ber::Writer& ioWriter, Ber::Tag iMember, const GlowMinMax& iValue)
{
  ioWriter.WriteExplicit(iMember, [&] {
    // Only Integer and Real limits have a number to send. With another flag the member is still
    // present but holds NULL, so a requested limit is not silently left out.
    if (iValue.Flag == EGlowParameterType::Integer)
      ioWriter.WriteInteger(iValue.Integer);
    else if (iValue.Flag == EGlowParameterType::Real)
      ioWriter.WriteReal(iValue.Real);
    else
      ioWriter.WriteNull();
  });
}

// The qualified element of the given kind that a command is nested in.
Ber::Tag QualifiedTag(EGlowElementType iType)
{
  switch (iType) {
  case EGlowElementType::Node: return GlowTag::QualifiedNode;
  case EGlowElementType::Parameter: return GlowTag::QualifiedParameter;
  case EGlowElementType::Matrix: return GlowTag::QualifiedMatrix;
  case EGlowElementType::Function: return GlowTag::QualifiedFunction;
  }
  // Reached only when iType holds a number outside the four enumerators. The switch has no
  // default, so a compiler that checks enum switches can point out an enumerator added later.
  throw EEmberPlusAssertion(__FILE__, __LINE__);
}

}  // namespace

GlowOutput::GlowOutput(size_t iCapacity, uint8_t iSlot) : fCapacity(iCapacity), fSlot(iSlot) {}

void GlowOutput::BeginPackage(bool iIsLastPackage)
{
  // A count of zero marks the start of a message. FinishPackage sets it back to zero after the
  // last package and after a package that was too large.
  const bool first = fPackageCount == 0;
  // A message in one package gets 0x80 | 0x40 = 0xC0. One spread over three gets 0x80, 0x00 and
  // 0x40.
  fFlags = static_cast<uint8_t>((first ? S101::FlagFirstPacket : 0) | (iIsLastPackage ? S101::FlagLastPacket : 0));
  if (first) {
    // A full clear, so containers left open by a message that failed halfway do not carry over
    // into this one.
    fWriter.Clear();
    fWriter.BeginContainer(GlowTag::Root);
    fWriter.BeginContainer(GlowTag::RootElementCollection);
  } else {
    // Only the bytes go. The root containers opened in the first package must remain open, because
    // the last FinishPackage closes them.
    fWriter.ClearBytes();
  }
  ++fPackageCount;
}

std::vector<uint8_t> GlowOutput::FinishPackage()
{
  if (fFlags & S101::FlagLastPacket) {
    // Closes RootElementCollection and then Root. The end bytes belong to the payload, so this
    // must come before the bytes are copied below.
    fWriter.EndContainer();
    fWriter.EndContainer();
    fPackageCount = 0;
  }
  // The nine header bytes in front of the payload. The literal 2 is the number of application
  // bytes that follow it, the minor and major DTD version.
  std::vector<uint8_t> content = {fSlot,
                                  S101::MessageTypeEmber,
                                  S101::CommandEmberPacket,
                                  S101::Version,
                                  fFlags,
                                  S101::DtdGlow,
                                  2,
                                  S101::GlowDtdVersionMinor,
                                  S101::GlowDtdVersionMajor};
  content.insert(content.end(), fWriter.Bytes().begin(), fWriter.Bytes().end());
  fWriter.ClearBytes();
  std::vector<uint8_t> frame;
  S101::AppendFrame(frame, content);
  // Measured on the finished frame, since escaping makes it longer than the content: a payload
  // byte 0xFE takes two bytes. Content of n bytes can grow to 2n, plus up to four for the CRC and
  // two for the delimiters.
  if (frame.size() > fCapacity) {
    // Resetting the count lets the next BeginPackage start a new message, even if the package that
    // failed was in the middle of one.
    fPackageCount = 0;
    throw EEmberPlusError(ErrorPackageTooLarge, "Glow package does not fit the output buffer");
  }
  return frame;
}

void WriteQualifiedCommand(GlowOutput& ioOutput, const GlowCommand& iCommand, std::span<const int32_t> iPath,
                           EGlowElementType iParentType)
{
  auto& writer = ioOutput.Writer();
  // For path 1.2 the command sits in the qualified element, its Children and an ElementCollection.
  // With an empty path it goes straight into the root collection and iParentType is not used.
  const bool nested = !iPath.empty();
  if (nested) {
    BeginElement(writer, QualifiedTag(iParentType));
    WritePath(writer, iPath);
    writer.BeginContainer(GlowTag::Children);
    writer.BeginContainer(GlowTag::ElementCollection);
  }
  BeginElement(writer, GlowTag::Command);
  WriteInteger(writer, GlowTag::CommandMember::Number, iCommand.Number);
  // The mask is sent with GetDirectory alone, and a mask of 0 is left out rather than written as a
  // zero.
  if (iCommand.Number == GlowCommandGetDirectory && iCommand.DirFieldMask != 0)
    WriteInteger(writer, GlowTag::CommandMember::DirFieldMask, iCommand.DirFieldMask);
  EndElement(writer);
  if (nested) {
    // Closed from the inside out: the ElementCollection, then Children, then the qualified element
    // with its [0].
    writer.EndContainer();
    writer.EndContainer();
    EndElement(writer);
  }
}

void WriteQualifiedNode(GlowOutput& ioOutput, const GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath)
{
  namespace Tag = GlowTag::NodeContents;
  auto& writer = ioOutput.Writer();
  BeginElement(writer, GlowTag::QualifiedNode);
  WritePath(writer, iPath);
  // With no fields asked for, the contents are left out and the node consists of its path alone.
  if (iFields != 0) {
    BeginSet(writer, GlowTag::Contents, Ber::TypeSet);
    if (iFields & GlowFieldIdentifier)
      WriteString(writer, Tag::Identifier, iNode.Identifier);
    if (iFields & GlowFieldDescription)
      WriteString(writer, Tag::Description, iNode.Description);
    if (iFields & GlowFieldIsRoot)
      WriteBoolean(writer, Tag::IsRoot, iNode.IsRoot);
    if (iFields & GlowFieldIsOnline)
      WriteBoolean(writer, Tag::IsOnline, iNode.IsOnline);
    writer.EndContainer();
    writer.EndContainer();
  }
  EndElement(writer);
}

void WriteQualifiedParameter(GlowOutput& ioOutput, const GlowParameter& iParameter, uint32_t iFields,
                             std::span<const int32_t> iPath)
{
  namespace Tag = GlowTag::ParameterContents;
  auto& writer = ioOutput.Writer();
  BeginElement(writer, GlowTag::QualifiedParameter);
  WritePath(writer, iPath);
  // Unlike a node, a parameter gets its contents SET even when iFields is 0; the SET is then
  // empty.
  BeginSet(writer, GlowTag::Contents, Ber::TypeSet);
  if (iFields & GlowFieldIdentifier)
    WriteString(writer, Tag::Identifier, iParameter.Identifier);
  if (iFields & GlowFieldDescription)
    WriteString(writer, Tag::Description, iParameter.Description);
  if (iFields & GlowFieldValue)
    WriteValue(writer, Tag::Value, iParameter.Value);
  if (iFields & GlowFieldMinimum)
    WriteMinMax(writer, Tag::Minimum, iParameter.Minimum);
  if (iFields & GlowFieldMaximum)
    WriteMinMax(writer, Tag::Maximum, iParameter.Maximum);
  if (iFields & GlowFieldAccess)
    WriteInteger(writer, Tag::Access, static_cast<int32_t>(iParameter.Access));
  if (iFields & GlowFieldFormat)
    WriteString(writer, Tag::Format, iParameter.Format);
  if (iFields & GlowFieldEnumeration)
    WriteString(writer, Tag::Enumeration, iParameter.Enumeration);
  if (iFields & GlowFieldFactor)
    WriteInteger(writer, Tag::Factor, iParameter.Factor);
  if (iFields & GlowFieldIsOnline)
    WriteBoolean(writer, Tag::IsOnline, iParameter.IsOnline);
  if (iFields & GlowFieldFormula)
    WriteString(writer, Tag::Formula, iParameter.Formula);
  if (iFields & GlowFieldStep)
    WriteInteger(writer, Tag::Step, iParameter.Step);
  // Goes through WriteValue like the value itself, so a default of type Trigger or None also
  // becomes the INTEGER 0.
  if (iFields & GlowFieldDefaultValue)
    WriteValue(writer, Tag::Default, iParameter.DefaultValue);
  // The value's encoding does not tell Integer, Enum and Trigger apart, so this field is what
  // carries the difference.
  if (iFields & GlowFieldType)
    WriteInteger(writer, Tag::Type, static_cast<int32_t>(iParameter.Type));
  writer.EndContainer();
  writer.EndContainer();
  EndElement(writer);
}

void WriteQualifiedMatrix(GlowOutput& ioOutput, const GlowMatrix& iMatrix, uint32_t iFields,
                          std::span<const int32_t> iPath)
{
  namespace Tag = GlowTag::MatrixContents;
  auto& writer = ioOutput.Writer();
  BeginElement(writer, GlowTag::QualifiedMatrix);
  WritePath(writer, iPath);
  BeginSet(writer, GlowTag::Contents, Ber::TypeSet);
  if (iFields & GlowFieldIdentifier)
    WriteString(writer, Tag::Identifier, iMatrix.Identifier);
  if (iFields & GlowFieldDescription)
    WriteString(writer, Tag::Description, iMatrix.Description);
  // From here on iFields is not consulted: type, addressing mode and the counts go out with every
  // matrix.
  WriteInteger(writer, Tag::Type, static_cast<int32_t>(iMatrix.Type));
  WriteInteger(writer, Tag::AddressingMode, static_cast<int32_t>(iMatrix.AddressingMode));
  WriteInteger(writer, Tag::TargetCount, iMatrix.TargetCount);
  WriteInteger(writer, Tag::SourceCount, iMatrix.SourceCount);
  WriteInteger(writer, Tag::MaximumTotalConnects, iMatrix.MaximumTotalConnects);
  WriteInteger(writer, Tag::MaximumConnectsPerTarget, iMatrix.MaximumConnectsPerTarget);
  const auto& location = iMatrix.ParametersLocation;
  // The same member takes either a relative OID or an integer, depending on the kind. Any other
  // kind leaves the member out.
  if (location.Kind == GlowParametersLocation::EKind::BasePath)
    writer.WriteExplicit(Tag::ParametersLocation, [&] { writer.WriteRelativeOid(location.BasePath); });
  else if (location.Kind == GlowParametersLocation::EKind::Inline)
    WriteInteger(writer, Tag::ParametersLocation, location.Inline);
  writer.EndContainer();
  writer.EndContainer();
  EndElement(writer);
}

// Leaves four containers open, two for the matrix element and two for the connection list.
// WriteConnectionsSuffix must follow, even when no connection was written in between.
void WriteConnectionsPrefix(GlowOutput& ioOutput, std::span<const int32_t> iMatrixPath)
{
  auto& writer = ioOutput.Writer();
  BeginElement(writer, GlowTag::QualifiedMatrix);
  WritePath(writer, iMatrixPath);
  BeginSet(writer, GlowTag::MatrixConnections, Ber::TypeSequence);
}

void WriteConnection(GlowOutput& ioOutput, const GlowConnection& iConnection)
{
  namespace Tag = GlowTag::ConnectionMember;
  auto& writer = ioOutput.Writer();
  BeginElement(writer, GlowTag::Connection);
  WriteInteger(writer, Tag::Target, iConnection.Target);
  // Written even when there are no sources, so a target without connections still has its member,
  // with an empty list.
  writer.WriteExplicit(Tag::Sources, [&] { writer.WriteRelativeOid(iConnection.Sources); });
  // Absolute and Tally are what a receiver assumes when the member is absent, so leaving them out
  // shortens the message without changing its meaning.
  if (iConnection.Operation != EGlowConnectionOperation::Absolute)
    WriteInteger(writer, Tag::Operation, static_cast<int32_t>(iConnection.Operation));
  if (iConnection.Disposition != EGlowConnectionDisposition::Tally)
    WriteInteger(writer, Tag::Disposition, static_cast<int32_t>(iConnection.Disposition));
  EndElement(writer);
}

void WriteConnectionsSuffix(GlowOutput& ioOutput)
{
  auto& writer = ioOutput.Writer();
  writer.EndContainer();  // the SEQUENCE and its [5]
  writer.EndContainer();
  EndElement(writer);
}

}  // namespace EmberPlus
