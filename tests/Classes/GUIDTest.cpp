#include "Classes/GUID.h"

#include <gtest/gtest.h>

#include <set>

TEST(GUID, NewGUIDsAreRandomVersion4AndNeverEmpty)
{
  std::set<TGUID> seen;
  for (int i = 0; i < 1000; ++i) {
    const TGUID guid = NewGUID();
    EXPECT_FALSE(guid.IsEmpty());
    EXPECT_EQ(guid.Bytes[6] >> 4, 4);
    EXPECT_EQ(guid.Bytes[8] >> 6, 2);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_TRUE(TGUID().IsEmpty());
}
