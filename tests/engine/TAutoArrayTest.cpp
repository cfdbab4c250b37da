#include "engine/TAutoArray.h"

#include <gtest/gtest.h>

namespace {

TEST(TAutoArrayTest, CountConstructorGivesZeroedElementsAndStableBlock)
{
    TAutoArray<int> a(5);
    int* block = a.Data();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], 0);
    a[4] = 7;
    EXPECT_EQ(block[4], 7);
    EXPECT_EQ(a.Data(), block);
}

TEST(TAutoArrayTest, EmptyArrayHasNoBlockAndResizeReplacesIt)
{
    TAutoArray<double> a;
    EXPECT_EQ(a.Data(), nullptr);
    a.Resize(3);
    ASSERT_NE(a.Data(), nullptr);
    a[2] = 1.5;
    a.Resize(2);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1], 0.0);
}

TEST(TAutoArrayTest, NestedArraysAreResizedOneByOne)
{
    TAutoArray<TAutoArray<long>> nested(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nested[i].Data(), nullptr);
        nested[i].Resize(static_cast<std::size_t>(i + 1));
        nested[i][static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(nested[2][2], 2);
}

} // namespace
