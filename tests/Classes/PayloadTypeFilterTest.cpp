/*
 * Checks a filter over typeid values: it refuses everything at first, and an answer it remembers
 * as a refusal must not survive a later Add of that class.
 */
#include "Classes/PayloadTypeFilter.h"

#include <gtest/gtest.h>

namespace {

struct Log {};
struct State {};
struct Declare {};

}  // namespace

TEST(PayloadTypeFilter, AcceptsItsClassesAndLearnsNewOnesAfterEarlierAnswers)
{
  TPayloadTypeFilter filter;
  EXPECT_FALSE(filter.Accepts(typeid(Log)));

  filter.Add(&typeid(Log));
  EXPECT_TRUE(filter.Accepts(typeid(Log)));
  EXPECT_FALSE(filter.Accepts(typeid(State)));
  EXPECT_FALSE(filter.Accepts(typeid(State)));  // the remembered answer

  filter.Add(&typeid(State));
  filter.Add(&typeid(State));
  EXPECT_TRUE(filter.Accepts(typeid(State)));
  EXPECT_FALSE(filter.Accepts(typeid(Declare)));

  // A null entry makes the filter accept classes that were never added.
  filter.Add(nullptr);
  EXPECT_TRUE(filter.Accepts(typeid(Declare)));
}
