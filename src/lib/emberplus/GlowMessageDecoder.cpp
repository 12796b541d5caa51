/*
 * Turns one BER message into a flat list of reports. The message is first parsed into an element
 * tree, then a walker descends that tree recursively and hands the absolute path of an element
 * down to its children. Bad Glow data is raised as an exception: inside a collection item it costs
 * that item, above the items it costs the message. The report list and the list of skipped texts
 * belong to the decoder and are refilled by the next call, so a caller has to use them before
 * decoding again.
 */
#include "lib/emberplus/GlowMessageDecoder.h"

#include "lib/emberplus/EmberPlusError.h"

#include <limits>
#include <stdexcept>

namespace EmberPlus {

namespace {

// Deep enough for the 32 tree levels a path may have (four BER levels each: item, element,
// children, collection) plus the root and the contents around them.
constexpr size_t MaxBerDepth = 4 * GlowMaxPathLength + 16;

using GlowPath = std::vector<int32_t>;

// Marks bad input and nothing else. The handlers below catch this type alone, so another
// exception, such as a failed allocation, leaves Decode instead of being noted as a skipped
// element.
class MalformedGlow : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Walks a parsed message and collects its reports; fails with MalformedGlow.
class GlowWalker {
public:
  // Keeps references, so the document and both lists must outlive the walker. Decode uses it as a
  // temporary within one statement.
  GlowWalker(const Ber::Document& iDocument, std::vector<GlowReport>& oReports, std::vector<std::string>& oSkipped)
      : fDocument(iDocument), fReports(oReports), fSkipped(oSkipped)
  {
  }

  void Walk()
  {
    // A negative index ends a sibling chain. If a later top-level element is not a Glow root, the
    // reports of the earlier ones are lost too, because Decode clears the lists.
    for (int index = fDocument.FirstTopLevel(); index >= 0; index = fDocument.At(index).NextSibling)
      Root(fDocument.At(index));
  }

private:
  // --- members: [n] explicitly tagged universal values ---

  const Ber::Element& Inner(const Ber::Element& iMember) const
  {
    // An empty constructed member has no first child, and its negative index must not reach At.
    // Children after the first are not looked at.
    if (!iMember.Constructed || iMember.FirstChild < 0)
      throw MalformedGlow("tagged member without a value");
    return fDocument.At(iMember.FirstChild);
  }

  std::span<const uint8_t> Primitive(const Ber::Element& iMember, uint32_t iType) const
  {
    const auto& value = Inner(iMember);
    // The type is checked before the bytes are handed out, since the contents carry no type of
    // their own: the single byte 0x01 could be an INTEGER, a BOOLEAN or a text.
    if (value.Constructed || value.Tag != Ber::Universal(iType))
      throw MalformedGlow("member of an unexpected type");
    return fDocument.Contents(value);
  }

  int64_t Integer(const Ber::Element& iMember) const
  {
    int64_t value = 0;
    if (!Ber::DecodeInteger(Primitive(iMember, Ber::TypeInteger), value))
      throw MalformedGlow("bad INTEGER");
    return value;
  }

  int32_t Integer32(const Ber::Element& iMember) const
  {
    const int64_t value = Integer(iMember);
    // The range is tested on the 64-bit value, before the cast. 2147483648 is refused here, where
    // the cast would turn it into -2147483648.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      throw MalformedGlow("Integer32 out of range");
    return static_cast<int32_t>(value);
  }

  bool Boolean(const Ber::Element& iMember) const
  {
    bool value = false;
    if (!Ber::DecodeBoolean(Primitive(iMember, Ber::TypeBoolean), value))
      throw MalformedGlow("bad BOOLEAN");
    return value;
  }

  std::string String(const Ber::Element& iMember) const
  {
    const auto bytes = Primitive(iMember, Ber::TypeUtf8String);
    // Copies the bytes, so the text does not depend on the message buffer. Whether they form valid
    // UTF-8 is not checked.
    return {bytes.begin(), bytes.end()};
  }

  GlowPath RelativeOid(const Ber::Element& iMember, size_t iMaxCount) const
  {
    GlowPath path;
    // The caller sets the limit: GlowMaxPathLength for paths, no practical limit for the sources
    // of a connection.
    if (!Ber::DecodeRelativeOid(Primitive(iMember, Ber::TypeRelativeOid), iMaxCount, path))
      throw MalformedGlow("bad RELATIVE-OID or path too long");
    return path;
  }

  // Value ::= CHOICE { integer, real, string, boolean, octets, null }
  GlowValue Value(const Ber::Element& iMember) const
  {
    const auto& inner = Inner(iMember);
    const auto contents = fDocument.Contents(inner);
    GlowValue value;
    // The class must be tested along with the number: a context tag [2] has the same number as the
    // universal INTEGER, and the switch below looks at the number alone.
    bool valid = !inner.Constructed && inner.Tag.Class == Ber::TagClass::Universal;
    if (valid) {
      switch (inner.Tag.Number) {
      case Ber::TypeInteger:
        value.Flag = EGlowParameterType::Integer;
        valid = Ber::DecodeInteger(contents, value.Integer);
        break;
      case Ber::TypeReal:
        value.Flag = EGlowParameterType::Real;
        valid = Ber::DecodeReal(contents, value.Real);
        break;
      case Ber::TypeUtf8String:
        value.Flag = EGlowParameterType::String;
        value.String.assign(contents.begin(), contents.end());
        break;
      case Ber::TypeBoolean:
        value.Flag = EGlowParameterType::Boolean;
        valid = Ber::DecodeBoolean(contents, value.Boolean);
        break;
      case Ber::TypeOctetString:
        value.Flag = EGlowParameterType::Octets;
        value.Octets.assign(contents.begin(), contents.end());
        break;
      // A NULL has to be empty. Flag keeps its initial None, which is how callers recognise a
      // NULL.
      case Ber::TypeNull: valid = contents.empty(); break;
      default: valid = false;
      }
    }
    // Flag may already be set when decoding fails, but the half-filled value is discarded by the
    // throw.
    if (!valid)
      throw MalformedGlow("bad value");
    return value;
  }

  // MinMax ::= CHOICE { integer, real, null }
  GlowMinMax MinMax(const Ber::Element& iMember) const
  {
    const GlowValue value = Value(iMember);
    // Reuses the wider CHOICE of Value and then refuses the texts, booleans and octets it also
    // accepts. None has to pass, because it stands for NULL.
    if (value.Flag != EGlowParameterType::Integer && value.Flag != EGlowParameterType::Real &&
        value.Flag != EGlowParameterType::None)
      throw MalformedGlow("bad minimum or maximum");
    return {value.Flag, value.Integer, value.Real};
  }

  // The members of a contents SET, or of a SEQUENCE wrapped in the given member.
  template <class TEach>
  void ForEachMember(const Ber::Element& iWrapper, uint32_t iType, TEach&& iEach) const
  {
    // Two layers lie between the member and its entries, as in [1] { SET { [0] ..., [1] ... } }.
    // Inner removes the first, the loop enters the second. An empty SET is valid and calls iEach
    // for nothing; entries with unknown tags are passed on, and iEach decides about them.
    const auto& container = Inner(iWrapper);
    if (!container.Constructed || container.Tag != Ber::Universal(iType))
      throw MalformedGlow("expected a SET or SEQUENCE");
    for (int child = container.FirstChild; child >= 0; child = fDocument.At(child).NextSibling)
      iEach(fDocument.At(child));
  }

  // --- Glow types ---

  void Root(const Ber::Element& iRoot)
  {
    // No Skippable encloses this call, so the exception reaches Decode and the whole message is
    // dropped.
    if (iRoot.Tag != GlowTag::Root || !iRoot.Constructed)
      throw MalformedGlow("message is not a Glow root");
    for (int child = iRoot.FirstChild; child >= 0; child = fDocument.At(child).NextSibling) {
      const auto& element = fDocument.At(child);
      // The empty parent path makes numbers at this level the first of their path: an unqualified
      // node 1 gets the path {1}.
      if (element.Tag == GlowTag::RootElementCollection && element.Constructed)
        Collection(element, {});
      // Stream collections and invocation results are read past.
    }
  }

  void Collection(const Ber::Element& iCollection, const GlowPath& iParentPath)
  {
    for (int item = iCollection.FirstChild; item >= 0; item = fDocument.At(item).NextSibling) {
      const auto& wrapper = fDocument.At(item);
      // Inner runs inside the guarded call, so an item without a value is skipped by itself
      // instead of failing the element that holds the collection. As collections nest, the
      // innermost guard catches, and a bad grandchild leaves its parent's report in place.
      if (wrapper.Tag == GlowTag::CollectionItem)
        Skippable([&] { Element(Inner(wrapper), iParentPath); });
    }
  }

  // One bad element (with what it holds) is left out and noted; its siblings are kept.
  template <class TWalk>
  void Skippable(TWalk&& iWalk)
  {
    // A count is kept rather than an iterator, because appending can reallocate the vector. With 5
    // reports before and a node that adds itself and 2 children before failing, the list is cut
    // from 8 back to 5. Notes already made for bad items inside that node stay in fSkipped.
    const auto reportsBefore = static_cast<std::ptrdiff_t>(fReports.size());
    try {
      iWalk();
    } catch (const MalformedGlow& e) {
      fReports.erase(fReports.begin() + reportsBefore, fReports.end());
      fSkipped.push_back(std::string("Malformed Glow data: ") + e.what());
    }
  }

  void Element(const Ber::Element& iElement, const GlowPath& iParentPath)
  {
    const Ber::Tag tag = iElement.Tag;
    const bool isNode = tag == GlowTag::Node || tag == GlowTag::QualifiedNode;
    const bool isParameter = tag == GlowTag::Parameter || tag == GlowTag::QualifiedParameter;
    const bool isMatrix = tag == GlowTag::Matrix || tag == GlowTag::QualifiedMatrix;
    // Returning, unlike throwing, leaves no note, so these elements do not show up as errors. A
    // known tag in primitive form ends here as well.
    if (!(isNode || isParameter || isMatrix) || !iElement.Constructed)
      return;  // commands, functions, templates and anything newer are read past
    const bool qualified =
        tag == GlowTag::QualifiedNode || tag == GlowTag::QualifiedParameter || tag == GlowTag::QualifiedMatrix;

    // Number and Path are the same tag, [0]. The element's own tag therefore decides how the value
    // is read: as a RELATIVE-OID if qualified, as an INTEGER otherwise.
    const auto numberMember = fDocument.FindChild(iElement, GlowTag::Number);
    if (!numberMember)
      throw MalformedGlow("element without number or path");
    GlowPath path;
    if (qualified) {
      // A qualified path is already absolute, so iParentPath is ignored even if the element
      // arrives nested.
      path = RelativeOid(fDocument.At(*numberMember), GlowMaxPathLength);
    } else {
      const int32_t number = Integer32(fDocument.At(*numberMember));
      if (number < 0)
        throw MalformedGlow("negative element number");
      // Tested before the number is appended: a parent with 32 numbers is itself valid, but its
      // child would have 33. In the normal case parent {1, 2} and number 3 give {1, 2, 3}.
      if (iParentPath.size() == GlowMaxPathLength)
        throw MalformedGlow("path too long");
      path = iParentPath;
      path.push_back(number);
    }

    // Members are looked up by tag, so the contents are reported before the children whatever
    // order they were sent in. An element without contents gives no report of its own, yet its
    // path still serves its children.
    if (const auto contents = fDocument.FindChild(iElement, GlowTag::Contents)) {
      const auto& member = fDocument.At(*contents);
      if (isNode)
        NodeContents(member, path);
      else if (isParameter)
        ParameterContents(member, path);
      else
        MatrixContents(member, path);
    }
    if (const auto children = fDocument.FindChild(iElement, GlowTag::Children)) {
      const auto& collection = Inner(fDocument.At(*children));
      // By now the element's own report may be in the list. The throw makes the enclosing
      // Skippable remove it again, with nothing kept from this element.
      if (collection.Tag != GlowTag::ElementCollection || !collection.Constructed)
        throw MalformedGlow("children are not an ElementCollection");
      Collection(collection, path);
    }
    // Tag [5] is given a meaning for matrices alone. A malformed list of connections fails the
    // matrix, while a malformed entry in it costs just that entry.
    if (isMatrix) {
      if (const auto connections = fDocument.FindChild(iElement, GlowTag::MatrixConnections))
        Connections(fDocument.At(*connections), path);
    }
  }

  void NodeContents(const Ber::Element& iContents, const GlowPath& iPath)
  {
    // Fields starts at 0 and gains a flag once a member has been decoded. Members not sent keep
    // their defaults, such as IsOnline = true, so Fields is what tells a sent value from a
    // default.
    GlowNodeReport report{{}, 0, iPath};
    ForEachMember(iContents, Ber::TypeSet, [&](const Ber::Element& iMember) {
      namespace Tag = GlowTag::NodeContents;
      if (iMember.Tag == Tag::Identifier) {
        report.Node.Identifier = String(iMember);
        report.Fields |= GlowFieldIdentifier;
      } else if (iMember.Tag == Tag::Description) {
        report.Node.Description = String(iMember);
        report.Fields |= GlowFieldDescription;
      } else if (iMember.Tag == Tag::IsRoot) {
        report.Node.IsRoot = Boolean(iMember);
        report.Fields |= GlowFieldIsRoot;
      } else if (iMember.Tag == Tag::IsOnline) {
        report.Node.IsOnline = Boolean(iMember);
        report.Fields |= GlowFieldIsOnline;
      }
    });
    // Appended after the last member has been read, so a bad member cannot leave a partial report
    // behind.
    fReports.emplace_back(std::move(report));
  }

  void ParameterContents(const Ber::Element& iContents, const GlowPath& iPath)
  {
    GlowParameterReport report{{}, 0, iPath};
    auto& parameter = report.Parameter;
    ForEachMember(iContents, Ber::TypeSet, [&](const Ber::Element& iMember) {
      namespace Tag = GlowTag::ParameterContents;
      const Ber::Tag tag = iMember.Tag;
      // Stays 0 for an unknown tag, which makes the OR at the end a no-op and lets newer members
      // pass unnoticed.
      uint32_t field = 0;
      if (tag == Tag::Identifier) {
        parameter.Identifier = String(iMember);
        field = GlowFieldIdentifier;
      } else if (tag == Tag::Description) {
        parameter.Description = String(iMember);
        field = GlowFieldDescription;
      } else if (tag == Tag::Value) {
        parameter.Value = Value(iMember);
        field = GlowFieldValue;
      } else if (tag == Tag::Minimum) {
        parameter.Minimum = MinMax(iMember);
        field = GlowFieldMinimum;
      } else if (tag == Tag::Maximum) {
        parameter.Maximum = MinMax(iMember);
        field = GlowFieldMaximum;
      } else if (tag == Tag::Access) {
        // The number is taken over as sent, even if no enumerator has that value; the same holds
        // for Type below.
        parameter.Access = static_cast<EGlowAccess>(Integer32(iMember));
        field = GlowFieldAccess;
      } else if (tag == Tag::Format) {
        parameter.Format = String(iMember);
        field = GlowFieldFormat;
      } else if (tag == Tag::Enumeration) {
        parameter.Enumeration = String(iMember);
        field = GlowFieldEnumeration;
      } else if (tag == Tag::Factor) {
        parameter.Factor = Integer32(iMember);
        field = GlowFieldFactor;
      } else if (tag == Tag::IsOnline) {
        parameter.IsOnline = Boolean(iMember);
        field = GlowFieldIsOnline;
      } else if (tag == Tag::Formula) {
        parameter.Formula = String(iMember);
        field = GlowFieldFormula;
      } else if (tag == Tag::Step) {
        parameter.Step = Integer32(iMember);
        field = GlowFieldStep;
      } else if (tag == Tag::Default) {
        parameter.DefaultValue = Value(iMember);
        field = GlowFieldDefaultValue;
      } else if (tag == Tag::Type) {
        parameter.Type = static_cast<EGlowParameterType>(Integer32(iMember));
        field = GlowFieldType;
      }
      // Identifier and value together give 0x1 | 0x4 = 0x5. If a member is repeated, the last one
      // wins and its flag is simply set again.
      report.Fields |= field;
    });
    fReports.emplace_back(std::move(report));
  }

  void MatrixContents(const Ber::Element& iContents, const GlowPath& iPath)
  {
    // Unlike nodes and parameters, a matrix report has no Fields, so a member that was not sent
    // looks the same as one sent with its default value.
    GlowMatrixReport report{{}, iPath};
    auto& matrix = report.Matrix;
    ForEachMember(iContents, Ber::TypeSet, [&](const Ber::Element& iMember) {
      namespace Tag = GlowTag::MatrixContents;
      const Ber::Tag tag = iMember.Tag;
      if (tag == Tag::Identifier)
        matrix.Identifier = String(iMember);
      else if (tag == Tag::Description)
        matrix.Description = String(iMember);
      else if (tag == Tag::Type)
        matrix.Type = static_cast<EGlowMatrixType>(Integer32(iMember));
      else if (tag == Tag::AddressingMode)
        matrix.AddressingMode = static_cast<EGlowMatrixAddressingMode>(Integer32(iMember));
      else if (tag == Tag::TargetCount)
        matrix.TargetCount = Integer32(iMember);
      else if (tag == Tag::SourceCount)
        matrix.SourceCount = Integer32(iMember);
      else if (tag == Tag::MaximumTotalConnects)
        matrix.MaximumTotalConnects = Integer32(iMember);
      else if (tag == Tag::MaximumConnectsPerTarget)
        matrix.MaximumConnectsPerTarget = Integer32(iMember);
      else if (tag == Tag::ParametersLocation)
        matrix.ParametersLocation = ParametersLocation(iMember);
    });
    fReports.emplace_back(std::move(report));
  }

  // ParametersLocation ::= CHOICE { basePath RELATIVE-OID, inline Integer32 }
  GlowParametersLocation ParametersLocation(const Ber::Element& iMember) const
  {
    GlowParametersLocation location;
    // The universal type inside the member tells the alternatives apart. Whatever is not a
    // RELATIVE-OID goes to Integer32, which throws unless it finds an INTEGER.
    if (Inner(iMember).Tag == Ber::Universal(Ber::TypeRelativeOid)) {
      location.Kind = GlowParametersLocation::EKind::BasePath;
      location.BasePath = RelativeOid(iMember, GlowMaxPathLength);
    } else {
      location.Kind = GlowParametersLocation::EKind::Inline;
      location.Inline = Integer32(iMember);
    }
    return location;
  }

  void Connections(const Ber::Element& iMember, const GlowPath& iMatrixPath)
  {
    ForEachMember(iMember, Ber::TypeSequence, [&](const Ber::Element& iItem) {
      // Guarding per item keeps the good connections of a matrix when one is bad. Items with
      // another tag are passed over without a note.
      if (iItem.Tag == GlowTag::CollectionItem)
        Skippable([&] { Connection(iItem, iMatrixPath); });
    });
  }

  void Connection(const Ber::Element& iItem, const GlowPath& iMatrixPath)
  {
    const auto& element = Inner(iItem);
    if (element.Tag != GlowTag::Connection || !element.Constructed)
      throw MalformedGlow("connections hold something else");
    GlowConnectionReport report{{}, iMatrixPath};
    auto& connection = report.Connection;
    // Target 0 is a legal number and also the default, so its presence has to be tracked
    // separately.
    bool hasTarget = false;
    for (int child = element.FirstChild; child >= 0; child = fDocument.At(child).NextSibling) {
      namespace Tag = GlowTag::ConnectionMember;
      const auto& member = fDocument.At(child);
      if (member.Tag == Tag::Target) {
        connection.Target = Integer32(member);
        hasTarget = true;
      } else if (member.Tag == Tag::Sources) {
        // The encoding is that of a path, but these are source numbers side by side. The depth
        // limit does not apply: a target fed by 40 sources is accepted.
        connection.Sources = RelativeOid(member, std::numeric_limits<size_t>::max());
      } else if (member.Tag == Tag::Operation) {
        connection.Operation = static_cast<EGlowConnectionOperation>(Integer32(member));
      } else if (member.Tag == Tag::Disposition) {
        connection.Disposition = static_cast<EGlowConnectionDisposition>(Integer32(member));
      }
    }
    if (!hasTarget)
      throw MalformedGlow("connection without target");
    fReports.emplace_back(std::move(report));
  }

  const Ber::Document& fDocument;
  std::vector<GlowReport>& fReports;
  std::vector<std::string>& fSkipped;
};

}  // namespace

bool GlowMessageDecoder::Decode(std::span<const uint8_t> iMessage, int& oCode, std::string& oText)
{
  // Cleared before parsing, so that a failed parse does not leave the previous message's reports
  // readable. Clearing keeps the vectors' capacity for reuse.
  fReports.clear();
  fSkipped.clear();
  std::string error;
  // The limit, 4 * 32 + 16 = 144 levels, also bounds the walker's recursion, which goes no deeper
  // than the parsed tree.
  if (!fDocument.Parse(iMessage, MaxBerDepth, error)) {
    oCode = ErrorMalformedBer;
    oText = "Malformed BER data: " + error;
    return false;
  }
  try {
    GlowWalker(fDocument, fReports, fSkipped).Walk();
  } catch (const MalformedGlow& e) {
    // Earlier roots may already have added reports and notes; both go, since the message now
    // counts as a single error.
    fReports.clear();
    fSkipped.clear();
    oCode = ErrorMalformedGlow;
    oText = std::string("Malformed Glow data: ") + e.what();
    return false;
  }
  return true;
}

}  // namespace EmberPlus
