#pragma once

#include "lib/emberplus/BerWriter.h"
#include "lib/emberplus/Glow.h"

#include <span>

namespace EmberPlus {

// Builds S101 packages of Glow: BeginPackage, the Write... calls, FinishPackage. The Glow root
// opens in the first package and closes in the last one, so a long tree may be spread over
// several packages (first/last flags).
class GlowOutput {
public:
  // iCapacity: the largest framed package FinishPackage may return.
  explicit GlowOutput(size_t iCapacity = 2048, uint8_t iSlot = 0);

  void BeginPackage(bool iIsLastPackage);
  // The framed package. Fails with EEmberPlusError (ErrorPackageTooLarge) when it would exceed
  // the capacity; the output is then ready for a new message.
  std::vector<uint8_t> FinishPackage();

  Ber::Writer& Writer() { return fWriter; }

private:
  size_t fCapacity;
  uint8_t fSlot;
  uint8_t fFlags = 0;
  int fPackageCount = 0;
  Ber::Writer fWriter;
};

// A command inside the element at iPath, qualified as iParentType says (at the root when the
// path is empty), such as GetDirectory.
void WriteQualifiedCommand(GlowOutput& ioOutput, const GlowCommand& iCommand, std::span<const int32_t> iPath,
                           EGlowElementType iParentType);

// The fields of iNode named in iFields (identifier, description, is root, is online).
void WriteQualifiedNode(GlowOutput& ioOutput, const GlowNode& iNode, uint32_t iFields,
                        std::span<const int32_t> iPath);

// The fields of iParameter named in iFields; a value of type Trigger or None goes out as the
// INTEGER 0 and an Enum value as INTEGER (the DTD's Value has no choice of their own).
void WriteQualifiedParameter(GlowOutput& ioOutput, const GlowParameter& iParameter, uint32_t iFields,
                             std::span<const int32_t> iPath);

// A matrix's contents: identifier and description as iFields names them, then its type,
// addressing mode, counts and parameters location.
void WriteQualifiedMatrix(GlowOutput& ioOutput, const GlowMatrix& iMatrix, uint32_t iFields,
                          std::span<const int32_t> iPath);

// Matrix connections: the prefix with the matrix path, one WriteConnection per connection, the suffix.
void WriteConnectionsPrefix(GlowOutput& ioOutput, std::span<const int32_t> iMatrixPath);
void WriteConnection(GlowOutput& ioOutput, const GlowConnection& iConnection);
void WriteConnectionsSuffix(GlowOutput& ioOutput);

}  // namespace EmberPlus
