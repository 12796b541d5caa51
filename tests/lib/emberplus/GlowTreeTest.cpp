/*
 * Exercises the tree of nodes, parameters and matrices: how elements get their numbers, how they
 * are found, what they take over from received Glow data and what they write out. Each test builds
 * its own tree and works with the references that the Add and FindOrCreate methods return.
 * Received structures go in through the ReadGlow methods and come out through WriteGlowOutput,
 * which one test follows through a GlowReader. Where a call must fail, the text given by FailureOf
 * is compared, so the exact wording of those errors matters.
 */
#include "FailureOf.h"
#include "lib/emberplus/EmberPlusError.h"
#include "lib/emberplus/GlowReader.h"
#include "lib/emberplus/GlowTree.h"

#include <gtest/gtest.h>

#include <limits>

using namespace EmberPlus;
using Path = std::vector<int32_t>;

TEST(GlowTree, NumbersIdentifiersAndPaths)
{
  TGlowTree tree;
  auto& root = tree.RootNode();
  EXPECT_TRUE(root.Path().empty());
  EXPECT_EQ(root.IdentifierPath(), "");

  auto& mixer = root.AddNodeWithNumber(5, "mixer");
  root.AddNodeWithNumber(2, "1st");
  // The numbers in use are 5 and 2, yet 6 is passed over. The next free number is therefore not
  // simply the highest one plus one, and gaps are normal.
  auto& next = root.AddNode("next");
  EXPECT_EQ(next.Number(), 7);  // 5 then 2 leave the next free number at 7
  EXPECT_EQ(next.Path(), Path{7});
  EXPECT_EQ(root.AddParameter("level").Number(), 8);

  auto& gain = mixer.AddParameterWithNumber(1, "gain");
  EXPECT_EQ(gain.IdentifierPath(), "mixer/gain");
  EXPECT_EQ(gain.Path(), (Path{5, 1}));
  EXPECT_EQ(gain.Parent(), &mixer);
  EXPECT_EQ(mixer.IdentifierPath(), "mixer");
  // A new element does not start with an empty mask; the tests below add their bits to this 0x101.
  EXPECT_EQ(gain.Fields(), 0x101u);
  EXPECT_TRUE(gain.IsOnline());

  TGlowTreeElement* found = nullptr;
  // The lookup takes the identifier as it was given, "1st". The escaped form has an underscore in
  // front of a leading digit, while an identifier that already starts with an underscore stays as
  // it is.
  ASSERT_TRUE(root.TryFindElementByIdentifier("1st", found));
  EXPECT_EQ(found->EscapedIdentifier(), "_1st");
  EXPECT_EQ(gain.EscapedIdentifier(), "gain");
  EXPECT_EQ(mixer.AddNode("_x").EscapedIdentifier(), "_x");
  // The four are mixer, 1st, next and level; gain and _x belong to mixer.
  EXPECT_EQ(root.Children().size(), 4u);
}

TEST(GlowTree, DuplicatesAreRefusedAndChangeNothing)
{
  TGlowTree tree;
  auto& mixer = tree.RootNode().AddNodeWithNumber(1, "mixer");
  mixer.AddParameterWithNumber(3, "gain");

  // Numbers and identifiers are each unique within a parent across all kinds of element: a node
  // can clash with a parameter. For a number already in use, nodes report the number, while
  // parameters and matrices give a general text.
  EXPECT_EQ(FailureOf([&] { mixer.AddNodeWithNumber(3, "other"); }), "Duplicate number: 3");
  EXPECT_EQ(FailureOf([&] { mixer.AddNodeWithNumber(4, "gain"); }), "Duplicate identifier: mixer/gain");
  EXPECT_EQ(FailureOf([&] { mixer.AddMatrixWithNumber(5, "gain"); }), "Duplicate identifier: mixer/gain");
  // The message is the parent's identifier path, a slash and the name. The root's path is empty,
  // so the text starts with the slash.
  EXPECT_EQ(FailureOf([&] { tree.RootNode().AddNode("mixer"); }), "Duplicate identifier: /mixer");
  EXPECT_EQ(FailureOf([&] { mixer.AddParameterWithNumber(3, "other"); }), "Duplicates not allowed");
  EXPECT_EQ(FailureOf([&] { mixer.AddMatrixWithNumber(3, "other"); }), "Duplicates not allowed");

  // "other" was refused because of its number. It must not stay behind in the lookup by
  // identifier, or a later search would find an element that is not in the tree.
  TGlowTreeElement* found = nullptr;
  EXPECT_FALSE(mixer.TryFindElementByIdentifier("other", found));
  EXPECT_EQ(mixer.Children().size(), 1u);
  EXPECT_EQ(mixer.AddNode("next").Number(), 4);  // failed additions did not move the next free number
}

TEST(GlowTree, TheNextFreeNumberStopsAtTheLargestNumber)
{
  TGlowTree tree;
  // There is no number after this one, and adding one would overflow. The next free number stays
  // at the maximum instead, so an automatic addition runs into the ordinary duplicate check.
  tree.RootNode().AddNodeWithNumber(std::numeric_limits<int32_t>::max(), "last");
  EXPECT_EQ(FailureOf([&] { tree.RootNode().AddNode("more"); }), "Duplicate number: 2147483647");
}

TEST(GlowTree, LookupsByPathNeverFail)
{
  TGlowTree tree;
  auto& mixer = tree.RootNode().AddNodeWithNumber(1, "mixer");
  auto& gain = mixer.AddParameterWithNumber(2, "gain");
  auto& matrix = mixer.AddMatrixWithNumber(3, "matrix");

  TGlowTreeElement* found = nullptr;
  // An empty path, as numbers or as text, means the root.
  EXPECT_TRUE(tree.TryFindElementByPath(Path{}, found));
  EXPECT_EQ(found, &tree.RootNode());
  EXPECT_TRUE(tree.TryFindElementByPath(Path{1, 2}, found));
  EXPECT_EQ(found, &gain);
  EXPECT_TRUE(tree.TryFindElementByPath(Path{1, 3}, found));
  EXPECT_EQ(found, &matrix);
  EXPECT_FALSE(tree.TryFindElementByPath(Path{1, 2, 0}, found));  // through a parameter
  // A failed lookup resets the result; before this call found still pointed at the matrix.
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(tree.TryFindElementByPath(Path{9}, found));

  EXPECT_TRUE(tree.TryFindElementByIdentifierPath("mixer/gain", found));
  EXPECT_EQ(found, &gain);
  EXPECT_TRUE(tree.TryFindElementByIdentifierPath("", found));
  EXPECT_EQ(found, &tree.RootNode());
  // An empty part between two slashes is not skipped but looked up, and matches nothing. Upper and
  // lower case are distinct as well.
  EXPECT_FALSE(tree.TryFindElementByIdentifierPath("mixer//gain", found));
  EXPECT_FALSE(tree.TryFindElementByIdentifierPath("mixer/gain/x", found));
  EXPECT_FALSE(tree.TryFindElementByIdentifierPath("Mixer/gain", found));
}

TEST(GlowTree, FindOrCreate)
{
  TGlowTree tree;
  // A path without a slash creates the element directly below the root and uses up number 0 there.
  auto& level = tree.FindOrCreateParameter("level");
  EXPECT_EQ(level.Parent(), &tree.RootNode());
  EXPECT_EQ(&tree.FindOrCreateParameter("level"), &level);

  // The nodes on the way are created too. Only the slash separates parts, so "input 1" is one
  // identifier. The path is 1.0.0 because level already holds 0 at the root, while numbering
  // starts again at 0 in each new node.
  auto& gain = tree.FindOrCreateParameter("mixer/input 1/gain");
  EXPECT_EQ(gain.IdentifierPath(), "mixer/input 1/gain");
  EXPECT_EQ(gain.Path(), (Path{1, 0, 0}));
  EXPECT_EQ(&tree.FindOrCreateNode("mixer/input 1"), gain.Parent());

  // An existing element of the wrong kind is neither replaced nor passed over, whether it stands
  // in the middle of the path or, as in the next check, at its end.
  EXPECT_EQ(FailureOf([&] { tree.FindOrCreateNode("mixer/input 1/gain/x"); }),
            "Element \"gain\" exists but is not a node");
  EXPECT_EQ(FailureOf([&] { tree.FindOrCreateParameter("mixer/input 1"); }),
            "Element \"input 1\" exists but is not a parameter");
}

TEST(GlowTree, ClearFreesTheWholeSubtree)
{
  TGlowTree tree;
  tree.FindOrCreateParameter("a/b/c");
  tree.RootNode().Clear();
  TGlowTreeElement* found = nullptr;
  // Both ways to find an element are checked, since an entry left over in either of them would
  // lead to an element that is gone.
  EXPECT_FALSE(tree.TryFindElementByIdentifierPath("a", found));
  EXPECT_FALSE(tree.TryFindElementByPath(Path{0}, found));
  EXPECT_TRUE(tree.RootNode().Children().empty());
  // The identifier is free again, so the cleared tree can be filled anew.
  EXPECT_EQ(tree.FindOrCreateNode("a").IdentifierPath(), "a");
}

TEST(GlowTree, DescriptionEffectiveTypeAndFactor)
{
  TGlowTree tree;
  auto& parameter = tree.RootNode().AddParameter("p");
  parameter.SetDescription("Gain");
  EXPECT_EQ(parameter.Fields() & GlowFieldDescription, GlowFieldDescription);
  // Setting an empty description clears the field bit instead of recording an empty text, so the
  // element counts as having no description.
  parameter.SetDescription("");
  EXPECT_EQ(parameter.Fields() & GlowFieldDescription, 0u);

  // A parameter that never received a factor reports 1, so callers can divide by it without
  // checking first.
  EXPECT_EQ(parameter.EffectiveFactor(), 1);
  EXPECT_EQ(parameter.EffectiveParameterType(), EGlowParameterType::None);
  parameter.SetParameterType(EGlowParameterType::Enum);
  // There is no value yet, so the type field decides.
  EXPECT_EQ(parameter.EffectiveParameterType(), EGlowParameterType::Enum);
  parameter.SetFactor(10);
  EXPECT_EQ(parameter.EffectiveFactor(), 10);

  // A value received before the type field: the value's type wins, although the type says Enum.
  GlowParameter received;
  received.Value.Flag = EGlowParameterType::Integer;
  received.Value.Integer = 3;
  received.Type = EGlowParameterType::Enum;
  parameter.ReadGlowParameter(received, GlowFieldValue | GlowFieldType);
  EXPECT_EQ(parameter.ParameterType(), EGlowParameterType::Enum);
  EXPECT_EQ(parameter.EffectiveParameterType(), EGlowParameterType::Integer);
}

TEST(GlowTree, ReadGlowParameterTakesOnlyTheNamedFields)
{
  TGlowTree tree;
  auto& parameter = tree.RootNode().AddParameter("p");
  GlowParameter first;
  first.Description = "Level";
  first.Value.Flag = EGlowParameterType::Integer;
  // This is 2^32 + 5, so the low half is 5.
  first.Value.Integer = 0x100000005;  // the low 32 bits are kept
  first.Access = EGlowAccess::Write;
  first.Format = "%d";
  first.Identifier = "renamed";
  // The format is filled in but not named here, so it must stay empty. The identifier is named,
  // yet the element keeps its own.
  parameter.ReadGlowParameter(first, GlowFieldIdentifier | GlowFieldDescription | GlowFieldValue | GlowFieldAccess);
  EXPECT_EQ(parameter.Description(), "Level");
  EXPECT_EQ(parameter.Value().IntegerValue, 5);
  EXPECT_EQ(parameter.Access(), EGlowAccess::Write);
  EXPECT_EQ(parameter.Format(), "");
  EXPECT_EQ(parameter.Identifier(), "p");
  // The starting mask 0x101 plus description 0x2, value 0x4 and access 0x20.
  EXPECT_EQ(parameter.Fields(), 0x101u | 0x2 | 0x4 | 0x20);

  GlowParameter second;
  second.Value.Flag = EGlowParameterType::String;
  // The length is given because the text has a zero byte in it, where a plain C string would end.
  // The seven bytes are "ok", 0xFF, zero and "tai".
  second.Value.String = std::string("ok\xFF\0tail", 7);
  second.Description = "ignored";
  parameter.ReadGlowParameter(second, GlowFieldValue);
  EXPECT_EQ(parameter.Value().StringValue, "ok\xEF\xBF\xBD");  // invalid UTF-8 replaced, cut at the zero byte
  EXPECT_EQ(parameter.Description(), "Level");
  EXPECT_EQ(parameter.Access(), EGlowAccess::Write);

  // The encoding belongs to the tree and applies to what is read from now on. In Latin-1, 0xFC and
  // 0xDF are single characters that become two UTF-8 bytes each.
  tree.SetEncoding(TGlowTextEncoding::Latin1);
  second.Value.String = "Gr\xFC\xDF";
  parameter.ReadGlowParameter(second, GlowFieldValue);
  EXPECT_EQ(parameter.Value().StringValue, "Gr\xC3\xBC\xC3\x9F");
}

TEST(GlowTree, NodeReadAndWriteThroughTheGlowLayer)
{
  TGlowTree tree;
  auto& node = tree.RootNode().AddNodeWithNumber(4, "9volt");
  GlowNode received;
  received.Description = "Nine";
  received.IsOnline = false;
  received.IsRoot = true;
  node.ReadGlowNode(received, GlowFieldDescription | GlowFieldIsOnline | GlowFieldIsRoot);
  EXPECT_EQ(node.Description(), "Nine");
  EXPECT_FALSE(node.IsOnline());
  EXPECT_TRUE(node.IsRoot());

  auto& parameter = node.AddParameterWithNumber(2, "gain");
  parameter.SetValue(-12.5);
  parameter.SetMinimum({EGlowParameterType::Real, 0, -96});
  parameter.SetFormat("%.1f dB");

  GlowOutput output;
  output.BeginPackage(true);
  node.WriteGlowOutput(output, GlowFieldAll);
  // Requests every field except the format. The result has only the bits 0x1, 0x4, 0x8 and 0x100,
  // so a field that was never set, such as the maximum, is not written even when requested.
  parameter.WriteGlowOutput(output, ~GlowFieldFormat);

  std::vector<std::string> lines;
  GlowReaderCallbacks callbacks;
  // Only the two callbacks needed are set, as the message holds just a node and a parameter.
  callbacks.OnNode = [&](const GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath) {
    lines.push_back(iNode.Identifier + " " + iNode.Description + " " + std::to_string(iFields) + " " +
                    std::to_string(iPath.size()));
  };
  callbacks.OnParameter = [&](const GlowParameter& iParameter, uint32_t iFields, std::span<const int32_t> iPath) {
    lines.push_back(iParameter.Identifier + " " + std::to_string(iParameter.Value.Real) + " " +
                    std::to_string(iParameter.Minimum.Real) + " " + std::to_string(iFields) + " " +
                    std::to_string(iPath[1]));
  };
  GlowReader reader(callbacks);
  reader.ReadBytes(output.FinishPackage());
  // The node called "9volt" goes out under its escaped identifier. The number after the mask is
  // the length of the path for the node and the last path number for the parameter.
  EXPECT_EQ(lines, (std::vector<std::string>{"_9volt Nine " + std::to_string(0x1 | 0x2 | 0x100 | 0x20000) + " 1",
                                             "gain -12.500000 -96.000000 " +
                                                 std::to_string(0x1 | 0x4 | 0x8 | 0x100) + " 2"}));

  auto& matrix = node.AddMatrixWithNumber(3, "matrix");
  // A matrix in the tree can be read into but not written; trying to is an assertion failure.
  const std::string error = FailureOf([&] { matrix.WriteGlowOutput(output, GlowFieldAll); });
  // Checks only the start of the text, because the line number after it changes whenever
  // GlowTree.cpp is edited.
  EXPECT_EQ(error.rfind("EmberPlus assertion failed: GlowTree.cpp, line ", 0), 0u) << error;
}

TEST(GlowTree, MatrixConnections)
{
  TGlowTree tree;
  auto& matrix = tree.RootNode().AddMatrixWithNumber(1, "matrix");
  GlowMatrix received;
  received.TargetCount = 8;
  received.SourceCount = 16;
  received.Identifier = "ignored";
  received.ParametersLocation.Kind = GlowParametersLocation::EKind::Inline;
  received.ParametersLocation.Inline = 3;
  // Takes no field mask, unlike the node and parameter versions, but keeps the matrix's own
  // identifier just the same.
  matrix.ReadGlowMatrix(received);
  EXPECT_EQ(matrix.TargetCount(), 8);
  EXPECT_EQ(matrix.SourceCount(), 16);
  EXPECT_EQ(matrix.Identifier(), "matrix");
  EXPECT_EQ(matrix.ParametersLocation(), received.ParametersLocation);

  using Op = EGlowConnectionOperation;
  const auto apply = [&](int32_t iTarget, std::vector<int32_t> iSources, Op iOperation) {
    matrix.ReadGlowConnection({iTarget, std::move(iSources), iOperation, EGlowConnectionDisposition::Tally});
  };
  // Absolute replaces the whole list. Sources are kept sorted, so 5, 1 becomes 1, 5, and
  // connecting 1 and 7 then adds only the 7.
  apply(2, {5, 1}, Op::Absolute);
  apply(2, {1, 7}, Op::Connect);  // 1 is present already
  EXPECT_EQ(matrix.GetSourcesOfTarget(2), (Path{1, 5, 7}));
  apply(2, {9}, Op::Disconnect);  // absent: nothing changes
  EXPECT_EQ(matrix.GetSourcesOfTarget(2), (Path{1, 5, 7}));
  apply(2, {5}, Op::Disconnect);
  EXPECT_EQ(matrix.GetSourcesOfTarget(2), (Path{1, 7}));
  // A value outside the enumeration can arrive from the wire and must leave the list as it is.
  apply(2, {4}, static_cast<Op>(7));  // unknown operation
  EXPECT_EQ(matrix.GetSourcesOfTarget(2), (Path{1, 7}));

  // Absolute keeps repeated sources, while Connect skips those already present. Removing 3 twice
  // from 3, 3, 3 therefore leaves one.
  apply(6, {3, 3, 3}, Op::Absolute);
  apply(6, {3, 3}, Op::Disconnect);  // each given source removes one occurrence
  EXPECT_EQ(matrix.GetSourcesOfTarget(6), Path{3});

  apply(1, {}, Op::Absolute);  // an empty list keeps the target listed
  // Target 4 was never mentioned before. Even a disconnect makes it known, so it appears in the
  // list of targets, which is in ascending order.
  apply(4, {}, Op::Disconnect);
  EXPECT_EQ(matrix.GetTargets(), (Path{1, 2, 4, 6}));
  EXPECT_TRUE(matrix.GetSourcesOfTarget(1).empty());
  EXPECT_TRUE(matrix.GetSourcesOfTarget(99).empty());
}

TEST(GlowTreeValue, TextFormsAndConversions)
{
  // The enum 5000000000 does not fit 32 bits and must print in full. Empty octets print without a
  // space after the word.
  const struct {
    TGlowTreeValue value;
    const char* text;
  } cases[] = {
      {TGlowTreeValue::NewNone(), ""},
      {TGlowTreeValue::NewInteger(-42), "-42"},
      {TGlowTreeValue::NewReal(0.5), "0.5"},
      {TGlowTreeValue::NewString("abc"), "abc"},
      {TGlowTreeValue::NewBoolean(true), "True"},
      {TGlowTreeValue::NewBoolean(false), "False"},
      {TGlowTreeValue::NewTrigger(), "<Trigger>"},
      {TGlowTreeValue::NewEnum(5000000000), "<Enum 5000000000>"},
      {TGlowTreeValue::NewOctets({0x0A, 0xFF}), "<Octets 0A FF>"},
      {TGlowTreeValue::NewOctets({}), "<Octets>"},
      {TGlowTreeValue(7), "7"},
      {TGlowTreeValue(2.25), "2.25"},
      {TGlowTreeValue("text"), "text"},
      {TGlowTreeValue(true), "True"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value.ToString(), c.text);
  // A string literal converts to bool more readily than to std::string, so without an overload for
  // character pointers this would silently become a Boolean.
  EXPECT_EQ(TGlowTreeValue("text").ParameterType, EGlowParameterType::String);

  GlowValue received;
  received.Flag = EGlowParameterType::Integer;
  // All 32 low bits are set, which as a signed 32-bit number is -1.
  received.Integer = 0xFFFFFFFF;
  EXPECT_EQ(TGlowTreeValue::FromGlowValue(received, TGlowTextEncoding::UTF8).IntegerValue, -1);
  received.Flag = static_cast<EGlowParameterType>(42);
  EXPECT_EQ(TGlowTreeValue::FromGlowValue(received, TGlowTextEncoding::UTF8).ParameterType, EGlowParameterType::None);

  GlowValue sent;
  TGlowTreeValue::NewEnum(-3).ToGlowValue(sent, TGlowTextEncoding::UTF8);
  EXPECT_EQ(sent.Flag, EGlowParameterType::Enum);
  EXPECT_EQ(sent.Integer, -3);
  // 0xC3 0xA4 exists in Latin-1 as 0xE4. The euro sign, 0xE2 0x82 0xAC, does not and becomes a
  // question mark.
  TGlowTreeValue("\xC3\xA4\xE2\x82\xAC").ToGlowValue(sent, TGlowTextEncoding::Latin1);
  EXPECT_EQ(sent.String, "\xE4?");
  // The target still holds the text from the conversion above, so ToGlowValue must clear the
  // members that the new kind does not use.
  TGlowTreeValue::NewTrigger().ToGlowValue(sent, TGlowTextEncoding::UTF8);
  EXPECT_EQ(sent.Flag, EGlowParameterType::Trigger);
  EXPECT_TRUE(sent.String.empty());
}
