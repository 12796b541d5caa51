/*
 * Feeds S101-framed Glow messages to a GlowReader and compares what its callbacks report with
 * fixed text, then checks the writer by its bytes and by reading its output back. Messages come
 * either from GlowBuilder, which writes raw BER and can nest elements, or from GlowOutput, where
 * writes go between BeginPackage and FinishPackage. Both give framed bytes that can be joined into
 * one stream. Read passes such a stream to a fresh reader whose callbacks append to a Recorder, so
 * a Recorder must outlive the reader using it.
 */
#include "lib/emberplus/EmberPlusError.h"
#include "lib/emberplus/GlowReader.h"
#include "lib/emberplus/GlowWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

using namespace EmberPlus;
using Bytes = std::vector<uint8_t>;
using Path = std::vector<int32_t>;

namespace {

// Everything a reader reports, one line per report, so that two reads compare as text.
struct Recorder {
  std::vector<std::string> Lines;
  // Full copies, because a line in Lines carries only the path, the identifier and the field mask.
  std::vector<GlowParameter> Parameters;
  std::vector<GlowMatrix> Matrices;
  std::vector<GlowConnection> Connections;
  std::vector<Bytes> OtherPackages;
  // Only the codes, in order of arrival; the message text is dropped, so tests depend on the code
  // alone.
  std::vector<int> Errors;

  // Joins numbers with dots: {1, 2, 3} gives "1.2.3" and an empty span gives "". It also formats
  // the source lists of connections, so an empty path or list shows up in a line as two spaces in
  // a row.
  static std::string PathText(std::span<const int32_t> iPath)
  {
    std::string text;
    for (int32_t n : iPath)
      text += (text.empty() ? "" : ".") + std::to_string(n);
    return text;
  }

  // The lambdas capture this, so the Recorder may not be moved or destroyed while a reader holds
  // them. Tests that need another reaction take this set and replace one member before building
  // the reader.
  GlowReaderCallbacks Callbacks()
  {
    // The initialisers are positional and must follow the member order of GlowReaderCallbacks:
    // node, parameter, matrix, connection, other package, error.
    return {
        [this](const GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath) {
          Lines.push_back("node " + PathText(iPath) + " " + iNode.Identifier + " fields " + std::to_string(iFields));
        },
        [this](const GlowParameter& iParameter, uint32_t iFields, std::span<const int32_t> iPath) {
          Lines.push_back("parameter " + PathText(iPath) + " " + iParameter.Identifier + " fields " +
                          std::to_string(iFields));
          Parameters.push_back(iParameter);
        },
        [this](const GlowMatrix& iMatrix, std::span<const int32_t> iPath) {
          // The matrix callback gets no field mask, so this line ends with the identifier.
          Lines.push_back("matrix " + PathText(iPath) + " " + iMatrix.Identifier);
          Matrices.push_back(iMatrix);
        },
        [this](const GlowConnection& iConnection, std::span<const int32_t> iPath) {
          Lines.push_back("connection " + PathText(iPath) + " target " + std::to_string(iConnection.Target) +
                          " sources " + PathText(iConnection.Sources) + " operation " +
                          std::to_string(static_cast<int>(iConnection.Operation)));
          Connections.push_back(iConnection);
        },
        [this](std::span<const uint8_t> iPackage) { OtherPackages.emplace_back(iPackage.begin(), iPackage.end()); },
        [this](int iCode, const std::string&) { Errors.push_back(iCode); },
    };
  }
};

// Glow built by hand with the BER writer, for the forms our writer does not produce.
class GlowBuilder {
public:
  // Leaves the root and its element collection open. Elements are added inside them, and Frames
  // closes both.
  GlowBuilder()
  {
    fWriter.BeginContainer(GlowTag::Root);
    fWriter.BeginContainer(GlowTag::RootElementCollection);
  }

  // Opens two containers, the collection item and the element, and leaves them open for contents
  // and children; one EndPair closes them. The element carries only its own number, so its path
  // follows from the elements around it.
  void BeginElement(Ber::Tag iType, int32_t iNumber)
  {
    fWriter.BeginContainer(GlowTag::CollectionItem);
    fWriter.BeginContainer(iType);
    fWriter.WriteExplicit(GlowTag::Number, [&] { fWriter.WriteInteger(iNumber); });
  }

  // Like BeginElement, but the element carries its whole path as a relative OID and so does not
  // depend on where it is nested.
  void BeginQualified(Ber::Tag iType, const Path& iPath)
  {
    fWriter.BeginContainer(GlowTag::CollectionItem);
    fWriter.BeginContainer(iType);
    fWriter.WriteExplicit(GlowTag::Path, [&] { fWriter.WriteRelativeOid(iPath); });
  }

  // Writes a complete contents set with one member and leaves nothing open. The tag is a parameter
  // because nodes, parameters and matrices each have their own identifier tag.
  void Identifier(Ber::Tag iMember, const std::string& iIdentifier)
  {
    fWriter.WriteExplicit(GlowTag::Contents, [&] {
      fWriter.BeginContainer(Ber::Universal(Ber::TypeSet));
      fWriter.WriteExplicit(iMember, [&] { fWriter.WriteUtf8String(iIdentifier); });
      fWriter.EndContainer();
    });
  }

  // Opens two containers inside the current element. It therefore takes one EndPair to leave the
  // children and a second one to leave the element.
  void BeginChildren()
  {
    fWriter.BeginContainer(GlowTag::Children);
    fWriter.BeginContainer(GlowTag::ElementCollection);
  }

  // The Begin methods open containers in twos, so one EndPair undoes one Begin. Code that uses
  // Writer directly has to open in twos as well if it wants to close with this.
  void EndPair()
  {
    fWriter.EndContainer();
    fWriter.EndContainer();
  }

  // For structures without a helper here, such as connections. The caller must close what it
  // opens, or later elements land inside it.
  Ber::Writer& Writer() { return fWriter; }

  // Closes the root pair opened by the constructor, so it must come last and be called once, with
  // every element closed. A small iMaxPayloadPerPacket splits the message over several S101
  // packets.
  Bytes Frames(size_t iMaxPayloadPerPacket = 1024)
  {
    EndPair();
    return S101::FrameEmberMessage(fWriter.Bytes(), 0, iMaxPayloadPerPacket);
  }

private:
  Ber::Writer fWriter;
};

// Uses a new reader for each call, so no half-read message carries over between calls. The lines
// do accumulate in ioRecorder, and the result is a copy of all lines recorded so far.
std::vector<std::string> Read(const Bytes& iStream, Recorder& ioRecorder)
{
  GlowReader reader(ioRecorder.Callbacks());
  reader.ReadBytes(iStream);
  return ioRecorder.Lines;
}

Bytes Concat(std::initializer_list<Bytes> iParts)
{
  Bytes all;
  for (const auto& part : iParts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A provider's reply in the nested form: node 1 "router" holding node 2 "inputs" with parameter 3
// "gain", and matrix 4 "matrix" with two connections.
Bytes NestedReply(size_t iMaxPayloadPerPacket = 1024)
{
  // No element here names its full path: 1.2.3 exists only as the nesting of 1, 2 and 3, and the
  // reader has to put it together.
  GlowBuilder glow;
  glow.BeginElement(GlowTag::Node, 1);
  glow.Identifier(GlowTag::NodeContents::Identifier, "router");
  glow.BeginChildren();
  glow.BeginElement(GlowTag::Node, 2);
  glow.Identifier(GlowTag::NodeContents::Identifier, "inputs");
  glow.BeginChildren();
  glow.BeginElement(GlowTag::Parameter, 3);
  glow.Identifier(GlowTag::ParameterContents::Identifier, "gain");
  glow.EndPair();
  glow.EndPair();  // children of 2
  glow.EndPair();  // node 2
  // The children of node 1 are still open, which makes the matrix a sibling of node 2 and gives it
  // the path 1.4.
  glow.BeginElement(GlowTag::Matrix, 4);
  glow.Identifier(GlowTag::MatrixContents::Identifier, "matrix");
  auto& writer = glow.Writer();
  writer.BeginContainer(GlowTag::MatrixConnections);
  writer.BeginContainer(Ber::Universal(Ber::TypeSequence));
  // The connections leave out the operation, so the 0 in the expected lines is the value the
  // reader reports when none was sent.
  for (int32_t target : {0, 5}) {
    writer.BeginContainer(GlowTag::CollectionItem);
    writer.BeginContainer(GlowTag::Connection);
    writer.WriteExplicit(GlowTag::ConnectionMember::Target, [&] { writer.WriteInteger(target); });
    writer.WriteExplicit(GlowTag::ConnectionMember::Sources, [&] { writer.WriteRelativeOid(Path{7, 8}); });
    glow.EndPair();
  }
  glow.EndPair();  // connections
  glow.EndPair();  // matrix 4
  glow.EndPair();  // children of 1
  glow.EndPair();  // node 1
  return glow.Frames(iMaxPayloadPerPacket);
}

// The same tree as NestedReply in the qualified form, written by our writer.
Bytes QualifiedReply()
{
  GlowOutput output(4096);
  // The argument marks the last package of a message; with true this single package is a complete
  // message.
  output.BeginPackage(true);
  GlowNode node;
  // One node object serves for both writes. Only the identifier is sent, as the field mask says,
  // so nothing else has to be reset in between.
  node.Identifier = "router";
  WriteQualifiedNode(output, node, GlowFieldIdentifier, Path{1});
  node.Identifier = "inputs";
  WriteQualifiedNode(output, node, GlowFieldIdentifier, Path{1, 2});
  GlowParameter parameter;
  parameter.Identifier = "gain";
  WriteQualifiedParameter(output, parameter, GlowFieldIdentifier, Path{1, 2, 3});
  GlowMatrix matrix;
  matrix.Identifier = "matrix";
  WriteQualifiedMatrix(output, matrix, GlowFieldIdentifier, Path{1, 4});
  // The prefix names the matrix path again, apart from the matrix written above. The expected
  // lines hold a single matrix line, so a matrix entry that only carries connections must not be
  // reported as a second matrix.
  WriteConnectionsPrefix(output, Path{1, 4});
  WriteConnection(output, {0, {7, 8}});
  WriteConnection(output, {5, {7, 8}});
  WriteConnectionsSuffix(output);
  return output.FinishPackage();
}

// Fields 1 is GlowFieldIdentifier, the only field either reply sends. The order is the order of
// the elements in the message, a parent before its children.
const std::vector<std::string> ExpectedReplyLines = {
    "node 1 router fields 1",
    "node 1.2 inputs fields 1",
    "parameter 1.2.3 gain fields 1",
    "matrix 1.4 matrix",
    "connection 1.4 target 0 sources 7.8 operation 0",
    "connection 1.4 target 5 sources 7.8 operation 0",
};

}  // namespace

// Both forms are held against the same fixed list and not just against each other, so a mistake
// common to both still shows.
TEST(GlowReader, NestedAndQualifiedFormsGiveTheSamePaths)
{
  Recorder nested;
  EXPECT_EQ(Read(NestedReply(), nested), ExpectedReplyLines);
  Recorder qualified;
  EXPECT_EQ(Read(QualifiedReply(), qualified), ExpectedReplyLines);
  EXPECT_TRUE(nested.Errors.empty());
  EXPECT_TRUE(qualified.Errors.empty());
}

// The stream is cut inside frames, inside BER headers and between messages, so the reader must
// keep its framing and message state from one ReadBytes call to the next.
TEST(GlowReader, StateIsKeptAcrossReadsOfAnySize)
{
  // A multi-packet message, cut at every position and fed byte by byte.
  const Bytes stream = Concat({NestedReply(40), QualifiedReply()});
  // 0xFE starts an S101 frame. With both messages unsplit there would be two of them, so more than
  // four proves that the limit of 40 really cut the nested reply into several packets.
  ASSERT_GT(std::count(stream.begin(), stream.end(), 0xFE), 4);
  std::vector<std::string> expected = ExpectedReplyLines;
  expected.insert(expected.end(), ExpectedReplyLines.begin(), ExpectedReplyLines.end());

  // The end is included, so the first and the last round also cover an empty read, before and
  // after the whole stream.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Recorder recorder;
    GlowReader reader(recorder.Callbacks());
    reader.ReadBytes({stream.data(), cut});
    reader.ReadBytes({stream.data() + cut, stream.size() - cut});
    ASSERT_EQ(recorder.Lines, expected) << "cut at " << cut;
  }
  Recorder recorder;
  GlowReader reader(recorder.Callbacks());
  // Each span points at the loop variable and is valid for one call only, so the reader must have
  // taken the byte over before it returns.
  for (uint8_t b : stream)
    reader.ReadBytes({&b, 1});
  EXPECT_EQ(recorder.Lines, expected);
  EXPECT_TRUE(recorder.Errors.empty());
}

TEST(GlowReader, AKeepAliveRequestIsAnsweredExactlyOnce)
{
  // The consumer's answer: a keep-alive response for every keep-alive request among the other packages.
  Bytes sent;
  Recorder recorder;
  auto callbacks = recorder.Callbacks();
  // Replaces the recorder's own handler, so OtherPackages stays empty in this test.
  callbacks.OnOtherPackage = [&](std::span<const uint8_t> iPackage) {
    // The stream also holds a keep-alive response. Answering that too would let two peers answer
    // each other without end.
    if (S101::IsKeepAliveRequest(iPackage)) {
      const auto response = S101::KeepAliveResponse(0);
      sent.insert(sent.end(), response.begin(), response.end());
    }
  };
  GlowReader reader(callbacks);
  Bytes otherCommand;
  // One more package that is not a keep-alive request and so must stay unanswered.
  S101::AppendFrame(otherCommand, Bytes{0x00, 0x0E, 0x03, 0x01});
  const Bytes stream = Concat({S101::KeepAliveRequest(0), S101::KeepAliveResponse(0), otherCommand, QualifiedReply()});
  for (uint8_t b : stream)
    reader.ReadBytes({&b, 1});
  // The answers accumulate in sent, so equality with one response rules out both a missing and a
  // second answer, even though the bytes came in one at a time.
  EXPECT_EQ(sent, S101::KeepAliveResponse(0));
  EXPECT_EQ(recorder.Lines.size(), ExpectedReplyLines.size());
}

// AppendFrame puts checksum and framing around a package, and the callback must deliver exactly
// the bytes that went in. The 3 given to KeepAliveRequest comes back as the first byte of its
// package.
TEST(GlowReader, OtherPackagesAreHandedOnWithoutTheirCrc)
{
  Recorder recorder;
  Bytes otherDtd = {0x00, 0x0E, 0x00, 0x01, 0xC0, 0x02, 0x00, 0x01, 0x02};
  Bytes framed;
  S101::AppendFrame(framed, otherDtd);
  Read(Concat({S101::KeepAliveRequest(3), framed}), recorder);
  EXPECT_EQ(recorder.OtherPackages, (std::vector<Bytes>{{0x03, 0x0E, 0x01, 0x01}, otherDtd}));
}

TEST(GlowReader, ABadCrcIsReportedOnceAndTheNextFrameRead)
{
  Bytes bad = QualifiedReply();
  // One flipped bit in the middle leaves the first and last byte of the frame alone, so the damage
  // lies within the frame. A CRC detects any single flipped bit.
  bad[bad.size() / 2] ^= 0x01;
  Recorder recorder;
  // The stream holds the reply twice but the lines appear once, so nothing of the damaged frame
  // got through to the callbacks.
  EXPECT_EQ(Read(Concat({bad, QualifiedReply()}), recorder), ExpectedReplyLines);
  EXPECT_EQ(recorder.Errors, std::vector<int>{ErrorS101BadCrc});
}

TEST(GlowReader, AMessageThatIsNotGlowIsDroppedWholeAndReportedOnce)
{
  // Both messages have a correct checksum and fail only at a later stage. In the first, 0x6B 0x05
  // announces five bytes of content and just one follows. The second, 0x30 0x00, is an empty
  // SEQUENCE: well-formed BER, but not the root that Glow starts with. That is why the error codes
  // differ.
  const struct {
    const char* name;
    Bytes message;
    int error;
  } cases[] = {
      {"truncated BER", S101::FrameEmberMessage(Bytes{0x60, 0x80, 0x6B, 0x05, 0x01}), ErrorMalformedBer},
      {"not a Glow root", S101::FrameEmberMessage(Bytes{0x30, 0x00}), ErrorMalformedGlow},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    // The good reply follows in the same stream, so the reader must have discarded the state of
    // the failed message to read it.
    EXPECT_EQ(Read(Concat({c.message, QualifiedReply()}), recorder), ExpectedReplyLines) << c.name;
    EXPECT_EQ(recorder.Errors, std::vector<int>{c.error}) << c.name;
  }
}

TEST(GlowReader, AMalformedElementIsLeftOutWithItsChildrenAndItsSiblingsAreKept)
{
  // Each message: node 1 "fine", then the bad element at 2 (with a child that is fine by itself),
  // then node 3 "after".
  const auto message = [](const std::function<void(GlowBuilder&)>& iWriteBad) {
    GlowBuilder glow;
    glow.BeginElement(GlowTag::Node, 1);
    glow.Identifier(GlowTag::NodeContents::Identifier, "fine");
    glow.EndPair();
    // The callback has to close everything it opens; otherwise node 3 would become part of the bad
    // element instead of its sibling.
    iWriteBad(glow);
    glow.BeginElement(GlowTag::Node, 3);
    glow.Identifier(GlowTag::NodeContents::Identifier, "after");
    glow.EndPair();
    return glow.Frames();
  };
  // Expects the bad element to be still open. The three EndPair calls close parameter 7, the
  // children, and then the caller's element.
  const auto withChild = [](GlowBuilder& ioGlow) {
    ioGlow.BeginChildren();
    ioGlow.BeginElement(GlowTag::Parameter, 7);
    ioGlow.Identifier(GlowTag::ParameterContents::Identifier, "child");
    ioGlow.EndPair();
    ioGlow.EndPair();
    ioGlow.EndPair();
  };
  // Writes parameter 2 with one member under the given tag, its value in a form of the caller's
  // choice, followed by the good child 7. Neither of them may be reported.
  const auto wrongMember = [&](Ber::Tag iMember, const std::function<void(Ber::Writer&)>& iWriteValue) {
    return message([&](GlowBuilder& ioGlow) {
      auto& writer = ioGlow.Writer();
      ioGlow.BeginElement(GlowTag::Parameter, 2);
      writer.WriteExplicit(GlowTag::Contents, [&] {
        writer.BeginContainer(Ber::Universal(Ber::TypeSet));
        writer.WriteExplicit(iMember, [&] { iWriteValue(writer); });
        writer.EndContainer();
      });
      withChild(ioGlow);
    });
  };
  namespace Tag = GlowTag::ParameterContents;
  // Here lines lists what is expected between "fine" and "after"; it is empty where the whole
  // element is dropped. The factor 1 << 40 is a valid INTEGER in BER and fails only because it
  // does not fit 32 bits.
  const struct {
    const char* name;
    Bytes message;
    std::vector<std::string> lines;
  } cases[] = {
      {"identifier as INTEGER", wrongMember(Tag::Identifier, [](Ber::Writer& w) { w.WriteInteger(1); }), {}},
      {"access as a string", wrongMember(Tag::Access, [](Ber::Writer& w) { w.WriteUtf8String("rw"); }), {}},
      {"value of a universal type outside the choice",
       wrongMember(Tag::Value, [](Ber::Writer& w) { w.WriteRelativeOid(Path{1}); }), {}},
      {"factor beyond 32 bits", wrongMember(Tag::Factor, [](Ber::Writer& w) { w.WriteInteger(int64_t{1} << 40); }),
       {}},
      {"a bad connection among good ones", message([](GlowBuilder& ioGlow) {
         auto& writer = ioGlow.Writer();
         ioGlow.BeginElement(GlowTag::Matrix, 2);
         ioGlow.Identifier(GlowTag::MatrixContents::Identifier, "matrix");
         writer.BeginContainer(GlowTag::MatrixConnections);
         writer.BeginContainer(Ber::Universal(Ber::TypeSequence));
         // The middle connection has no target. A connection is dropped by itself, so the matrix
         // and the connections before and after it are still reported.
         for (bool withTarget : {true, false, true}) {
           writer.BeginContainer(GlowTag::CollectionItem);
           writer.BeginContainer(GlowTag::Connection);
           if (withTarget)
             writer.WriteExplicit(GlowTag::ConnectionMember::Target, [&] { writer.WriteInteger(4); });
           writer.WriteExplicit(GlowTag::ConnectionMember::Sources, [&] { writer.WriteRelativeOid(Path{1}); });
           ioGlow.EndPair();
         }
         // The first call closes the list of connections, the second the matrix.
         ioGlow.EndPair();
         ioGlow.EndPair();
       }),
       {"matrix 2 matrix", "connection 2 target 4 sources 1 operation 0",
        "connection 2 target 4 sources 1 operation 0"}},
  };
  // Exactly one error is expected in each case, so leaving out the child of a bad element must not
  // count as a further error.
  for (const auto& c : cases) {
    Recorder recorder;
    std::vector<std::string> expected = {"node 1 fine fields 1"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("node 3 after fields 1");
    EXPECT_EQ(Read(c.message, recorder), expected) << c.name;
    EXPECT_EQ(recorder.Errors, std::vector<int>{ErrorMalformedGlow}) << c.name;
  }

  // 33 nested levels: the 33rd, one more than a path may hold, is left out alone.
  GlowBuilder tooDeep;
  // The numbers run from 0 to 32, so the innermost node would have a path of 33 numbers. Each
  // round opens two pairs, the element and its children, which the next loop closes again.
  for (int level = 0; level < 33; ++level) {
    tooDeep.BeginElement(GlowTag::Node, level);
    tooDeep.Identifier(GlowTag::NodeContents::Identifier, "n");
    tooDeep.BeginChildren();
  }
  for (int level = 0; level < 33; ++level) {
    tooDeep.EndPair();
    tooDeep.EndPair();
  }
  Recorder recorder;
  // One line for each node that fits, so the 32 outer nodes are kept although the tree goes deeper
  // than allowed.
  EXPECT_EQ(Read(tooDeep.Frames(), recorder).size(), GlowMaxPathLength);
  EXPECT_EQ(recorder.Errors, std::vector<int>{ErrorMalformedGlow});
}

// Glow defines more element types than the reader has callbacks for. They must be skipped without
// a report and without an error, and the reader must find the next element after them.
TEST(GlowReader, CommandsFunctionsTemplatesStreamsTargetsAndSourcesAreReadPast)
{
  GlowBuilder glow;
  auto& writer = glow.Writer();
  glow.BeginElement(GlowTag::Command, 32);
  glow.EndPair();
  glow.BeginQualified(GlowTag::QualifiedFunction, {1, 9});
  glow.Identifier(GlowTag::NodeContents::Identifier, "function");
  glow.BeginChildren();
  // An ordinary node that would be reported anywhere else. Inside a function it must be skipped
  // along with the rest.
  glow.BeginElement(GlowTag::Node, 1);
  glow.Identifier(GlowTag::NodeContents::Identifier, "inside a function");
  glow.EndPair();
  glow.EndPair();
  glow.EndPair();
  glow.BeginElement(GlowTag::Template, 3);
  glow.EndPair();
  glow.BeginQualified(GlowTag::QualifiedTemplate, {4});
  glow.EndPair();
  glow.BeginQualified(GlowTag::QualifiedMatrix, {1, 4});
  glow.Identifier(GlowTag::MatrixContents::Identifier, "matrix");
  // Each round opens four containers, hence the two EndPair calls. The matrix itself must still be
  // reported although these two members are passed over.
  for (const auto& [member, type] : {std::pair{Ber::Context(3), GlowTag::Target}, {Ber::Context(4), GlowTag::Source}}) {
    writer.BeginContainer(member);
    writer.BeginContainer(Ber::Universal(Ber::TypeSequence));
    writer.BeginContainer(GlowTag::CollectionItem);
    writer.BeginContainer(type);
    writer.WriteExplicit(Ber::Context(0), [&] { writer.WriteInteger(1); });
    glow.EndPair();
    glow.EndPair();
  }
  glow.EndPair();
  // Comes last on purpose: its line appears only if the reader is still in step after everything
  // skipped above.
  glow.BeginQualified(GlowTag::QualifiedNode, {1});
  glow.Identifier(GlowTag::NodeContents::Identifier, "router");
  glow.EndPair();

  // A root holding a stream collection instead of elements.
  Ber::Writer streams;
  streams.BeginContainer(GlowTag::Root);
  streams.BeginContainer(GlowTag::StreamCollection);
  streams.BeginContainer(GlowTag::CollectionItem);
  streams.BeginContainer(GlowTag::StreamEntry);
  streams.WriteExplicit(Ber::Context(0), [&] { streams.WriteInteger(5); });
  streams.WriteExplicit(Ber::Context(1), [&] { streams.WriteReal(-20.5); });
  // One EndContainer for each of the root, the stream collection, the item and the entry.
  for (int i = 0; i < 4; ++i)
    streams.EndContainer();

  Recorder recorder;
  EXPECT_EQ(Read(Concat({glow.Frames(), S101::FrameEmberMessage(streams.Bytes())}), recorder),
            (std::vector<std::string>{"matrix 1.4 matrix", "node 1 router fields 1"}));
  EXPECT_TRUE(recorder.Errors.empty());
}

// An empty path is not an error. Its text is empty, which leaves the two spaces between "node" and
// "root" in the expected line.
TEST(GlowReader, AQualifiedElementWithAnEmptyPathIsReportedAsSuch)
{
  GlowOutput output;
  output.BeginPackage(true);
  GlowNode node;
  node.Identifier = "root";
  WriteQualifiedNode(output, node, GlowFieldIdentifier, Path{});
  Recorder recorder;
  EXPECT_EQ(Read(output.FinishPackage(), recorder), std::vector<std::string>{"node  root fields 1"});
}

TEST(GlowReader, TheFirstExceptionOfACallbackLeavesAfterAllBytesAreRead)
{
  Recorder recorder;
  auto callbacks = recorder.Callbacks();
  int calls = 0;
  // Calls 1 and 2 throw, later ones do nothing. Since this replaces the recorder's handler, nodes
  // add no lines in this test.
  callbacks.OnNode = [&](const GlowNode&, uint32_t, std::span<const int32_t>) {
    if (++calls <= 2)
      throw std::runtime_error("handler failed " + std::to_string(calls));
  };
  GlowReader reader(callbacks);
  // Both messages go in with one call. The first fails at its first node, the second is still read
  // and fails at its first node too, and only the first of the two exceptions may reach the
  // caller.
  const Bytes stream = Concat({QualifiedReply(), QualifiedReply()});
  try {
    reader.ReadBytes(stream);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "handler failed 1");
  }
  // Each message stopped at its failing node; a third one is read in full.
  EXPECT_EQ(calls, 2);
  // The third message brings calls 3 and 4 for its two nodes. Its parameter, matrix and two
  // connections are the four lines, so the first two messages reported nothing after their failing
  // node.
  reader.ReadBytes(QualifiedReply());
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(recorder.Lines.size(), 4u);
}

TEST(GlowWriter, GetDirectoryAtTheRootAndBelowANode)
{
  GlowOutput output;
  output.BeginPackage(true);
  WriteQualifiedCommand(output, {}, Path{}, EGlowElementType::Node);
  // In the BER part each 0x80 is an indefinite length that two zero bytes close: four containers,
  // eight zeros at the end. The inner [0] has the definite length 3 instead and needs none.
  Bytes expected = {0x00, 0x0E, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x1E, 0x02,
                    // Root { RootElementCollection { [0] Command { [0] INTEGER 32 } } }
                    0x60, 0x80, 0x6B, 0x80, 0xA0, 0x80, 0x62, 0x80, 0xA0, 0x03, 0x02, 0x01, 0x20,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes frame;
  S101::AppendFrame(frame, expected);
  EXPECT_EQ(output.FinishPackage(), frame);

  // The same output is used again, so BeginPackage has to start from an empty buffer.
  output.BeginPackage(true);
  WriteQualifiedCommand(output, {}, Path{1, 300}, EGlowElementType::Node);
  const Bytes below = output.FinishPackage();
  // The path 1.300 takes three bytes: 0x01, then 300 = 2 * 128 + 44 in base 128 as 0x82 0x2C, the
  // high bit meaning that more follows. The command sits among the children of the qualified node.
  const Bytes nodeOpen = {0xA0, 0x80, 0x6A, 0x80, 0xA0, 0x05, 0x0D, 0x03, 0x01, 0x82, 0x2C, 0xA2, 0x80, 0x64, 0x80,
                          0xA0, 0x80, 0x62, 0x80};
  // Searching the framed bytes works because S101 escapes only bytes from 0xF8 up, and this
  // sequence has none.
  EXPECT_NE(std::search(below.begin(), below.end(), nodeOpen.begin(), nodeOpen.end()), below.end());

  Recorder recorder;
  EXPECT_TRUE(Read(below, recorder).empty());  // commands are read past
  EXPECT_TRUE(recorder.Errors.empty());

  // With parentheses this is a path of 33 ones, one number too long; braces would make it the
  // two-number path 33.1.
  EXPECT_THROW(WriteQualifiedCommand(output, {}, Path(33, 1), EGlowElementType::Node), EEmberPlusAssertion);
}

TEST(GlowWriter, RoundTripOfEveryParameterFieldAndValue)
{
  const double inf = std::numeric_limits<double>::infinity();
  // Together these cover each kind of value and the awkward cases: the smallest 64-bit integer,
  // minus infinity, NaN, text beyond ASCII, and octets equal to the S101 frame bytes 0xFE and
  // 0xFF, which must be escaped on the way.
  std::vector<GlowValue> values(9);
  values[0].Flag = EGlowParameterType::Integer;
  values[0].Integer = std::numeric_limits<int64_t>::min();
  values[1].Flag = EGlowParameterType::Real;
  values[1].Real = -60.25;
  values[2].Flag = EGlowParameterType::Real;
  values[2].Real = -inf;
  values[3].Flag = EGlowParameterType::String;
  values[3].String = "Zweikanal \xC3\xA4";
  values[4].Flag = EGlowParameterType::Boolean;
  values[4].Boolean = true;
  values[5].Flag = EGlowParameterType::Octets;
  values[5].Octets = {0x00, 0xFE, 0xFF};
  values[6].Flag = EGlowParameterType::Enum;
  values[6].Integer = 3;
  values[7].Flag = EGlowParameterType::Trigger;
  values[8].Flag = EGlowParameterType::Real;
  values[8].Real = std::numeric_limits<double>::quiet_NaN();

  GlowOutput output(8192);
  output.BeginPackage(true);
  for (size_t i = 0; i < values.size(); ++i) {
    GlowParameter parameter;
    parameter.Identifier = "p" + std::to_string(i);
    parameter.Description = "Parameter";
    parameter.Value = values[i];
    parameter.Minimum = {EGlowParameterType::Integer, -10, 0};
    parameter.Maximum = {EGlowParameterType::Real, 0, 2.5};
    parameter.Access = EGlowAccess::ReadWrite;
    parameter.Format = "%d dB";
    parameter.Factor = 10;
    parameter.IsOnline = false;
    parameter.Step = 2;
    // Takes the next value in the list, and the last parameter takes the first one. Each value
    // thus passes through the default value field as well.
    parameter.DefaultValue = values[(i + 1) % values.size()];
    // The same type for all of them, whatever the value is, so the type field and the kind of the
    // value have to travel independently.
    parameter.Type = EGlowParameterType::Enum;
    parameter.Formula = "$/10";
    parameter.Enumeration = "a\nb";
    WriteQualifiedParameter(output, parameter, GlowFieldAll, Path{1, static_cast<int32_t>(i)});
  }
  GlowMatrix matrix;
  matrix.Identifier = "m";
  matrix.Type = EGlowMatrixType::NToN;
  matrix.AddressingMode = EGlowMatrixAddressingMode::NonLinear;
  matrix.TargetCount = 16;
  matrix.SourceCount = 32;
  matrix.MaximumTotalConnects = 64;
  matrix.MaximumConnectsPerTarget = 4;
  matrix.ParametersLocation.Kind = GlowParametersLocation::EKind::BasePath;
  matrix.ParametersLocation.BasePath = {1, 9};
  WriteQualifiedMatrix(output, matrix, GlowFieldAll, Path{2});
  WriteConnectionsPrefix(output, Path{2});
  // A connection without sources must still be written and reported; for a reader it is the news
  // that the target has none.
  WriteConnection(output, {3, {}, EGlowConnectionOperation::Absolute, EGlowConnectionDisposition::Tally});
  WriteConnection(output, {4, {1, 2}, EGlowConnectionOperation::Disconnect, EGlowConnectionDisposition::Locked});
  WriteConnectionsSuffix(output);
  GlowNode node{"n", "Node", true, false};
  WriteQualifiedNode(output, node, GlowFieldAll, Path{3});

  Recorder recorder;
  Read(output.FinishPackage(), recorder);
  // These are ASSERT and not EXPECT because the code below indexes into the vectors, which would
  // be out of range if something was not read.
  ASSERT_TRUE(recorder.Errors.empty());
  ASSERT_EQ(recorder.Parameters.size(), values.size());
  // The mask is 0x6FFF. Bit 0x1000 is not in it although GlowFieldAll was requested: the reader
  // reports the fields that it found in the message, not those the writer was asked for.
  const uint32_t parameterFields = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 |
                                   0x2000 | 0x4000;
  EXPECT_EQ(recorder.Lines[0], "parameter 1.0 p0 fields " + std::to_string(parameterFields));
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& read = recorder.Parameters[i];
    const auto& sent = values[i];
    // Enum goes out as INTEGER, Trigger as the INTEGER 0.
    const auto expectedFlag =
        sent.Flag == EGlowParameterType::Enum || sent.Flag == EGlowParameterType::Trigger ? EGlowParameterType::Integer
                                                                                          : sent.Flag;
    EXPECT_EQ(read.Value.Flag, expectedFlag) << i;
    EXPECT_EQ(read.Value.Integer, sent.Integer) << i;
    // NaN is unequal to itself, so comparing with EXPECT_EQ would fail even after a correct round
    // trip.
    if (std::isnan(sent.Real))
      EXPECT_TRUE(std::isnan(read.Value.Real));
    else
      EXPECT_EQ(read.Value.Real, sent.Real) << i;
    // Equality cannot tell -0.0 from 0.0 and is no use for NaN, so the sign is compared
    // separately.
    EXPECT_EQ(std::signbit(read.Value.Real), std::signbit(sent.Real)) << i;
    EXPECT_EQ(read.Value.Boolean, sent.Boolean) << i;
    EXPECT_EQ(read.Value.String, sent.String) << i;
    EXPECT_EQ(read.Value.Octets, sent.Octets) << i;
    EXPECT_EQ(read.Description, "Parameter");
    EXPECT_EQ(read.Minimum.Integer, -10);
    EXPECT_EQ(read.Maximum.Real, 2.5);
    EXPECT_EQ(read.Access, EGlowAccess::ReadWrite);
    EXPECT_EQ(read.Format, "%d dB");
    EXPECT_EQ(read.Factor, 10);
    EXPECT_FALSE(read.IsOnline);
    EXPECT_EQ(read.Step, 2);
    EXPECT_EQ(read.Type, EGlowParameterType::Enum);
    EXPECT_EQ(read.Formula, "$/10");
    EXPECT_EQ(read.Enumeration, "a\nb");
  }
  // Parameter 0 was given values[1] as its default, which is -60.25.
  EXPECT_EQ(recorder.Parameters[0].DefaultValue.Real, -60.25);

  ASSERT_EQ(recorder.Matrices.size(), 1u);
  const auto& readMatrix = recorder.Matrices[0];
  EXPECT_EQ(readMatrix.Identifier, "m");
  EXPECT_EQ(readMatrix.Type, EGlowMatrixType::NToN);
  EXPECT_EQ(readMatrix.AddressingMode, EGlowMatrixAddressingMode::NonLinear);
  EXPECT_EQ(readMatrix.TargetCount, 16);
  EXPECT_EQ(readMatrix.SourceCount, 32);
  EXPECT_EQ(readMatrix.MaximumTotalConnects, 64);
  EXPECT_EQ(readMatrix.MaximumConnectsPerTarget, 4);
  EXPECT_EQ(readMatrix.ParametersLocation, matrix.ParametersLocation);

  ASSERT_EQ(recorder.Connections.size(), 2u);
  EXPECT_EQ(recorder.Lines[values.size() + 1], "connection 2 target 3 sources  operation 0");
  EXPECT_EQ(recorder.Connections[1].Sources, (Path{1, 2}));
  EXPECT_EQ(recorder.Connections[1].Operation, EGlowConnectionOperation::Disconnect);
  EXPECT_EQ(recorder.Connections[1].Disposition, EGlowConnectionDisposition::Locked);

  EXPECT_EQ(recorder.Lines.back(), "node 3 n fields " + std::to_string(0x1 | 0x2 | 0x100 | 0x20000));
}

TEST(GlowWriter, APackageAboveTheCapacityFailsAndTheOutputStaysUsable)
{
  GlowOutput output(64);
  output.BeginPackage(true);
  GlowNode node;
  node.Description = std::string(100, 'x');
  // Stands outside the try block: writing too much must not throw by itself, and the error appears
  // only in FinishPackage.
  WriteQualifiedNode(output, node, GlowFieldDescription, Path{1});
  try {
    output.FinishPackage();
    FAIL() << "no exception";
  } catch (const EEmberPlusError& e) {
    EXPECT_EQ(e.Code(), ErrorPackageTooLarge);
    EXPECT_STREQ(e.what(), "EmberPlus error 501: Glow package does not fit the output buffer");
  }
  // The failed package must be discarded completely. The command is the one from the GetDirectory
  // test, 30 bytes before checksum and framing, and fits a capacity of 64.
  output.BeginPackage(true);
  WriteQualifiedCommand(output, {}, Path{}, EGlowElementType::Node);
  EXPECT_FALSE(output.FinishPackage().empty());
}

TEST(GlowWriter, AMessageMaySpanSeveralPackages)
{
  GlowOutput output;
  Bytes stream;
  GlowNode node;
  for (int32_t i = 1; i <= 3; ++i) {
    // Only the third package is marked as the last. The reader has to join all three before the
    // message is complete.
    output.BeginPackage(i == 3);
    node.Identifier = "node" + std::to_string(i);
    WriteQualifiedNode(output, node, GlowFieldIdentifier, Path{i});
    const Bytes package = output.FinishPackage();
    stream.insert(stream.end(), package.begin(), package.end());
  }
  Recorder recorder;
  EXPECT_EQ(Read(stream, recorder),
            (std::vector<std::string>{"node 1 node1 fields 1", "node 2 node2 fields 1", "node 3 node3 fields 1"}));
  EXPECT_TRUE(recorder.Errors.empty());
}
