/*
 * Checks the critical-section calls on one thread. The holder can enter the section again and must
 * leave it as often, and a null section is refused with kCSParamErr. TCSLocker adds and undoes one
 * more level within its scope.
 */
#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

TEST(CriticalSection, SameThreadEntersAgainAndLeavesAsOften)
{
    CriticalSectionID cs = nullptr;
    ASSERT_EQ(pInitCS(cs), kCSNoErr);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(pEnterCS(cs), kCSNoErr);
    EXPECT_EQ(pEnterCS(cs), kCSNoErr);
    {
        TCSLocker nested(cs);
    }
    EXPECT_EQ(pLeaveCS(cs), kCSNoErr);
    EXPECT_EQ(pLeaveCS(cs), kCSNoErr);
    EXPECT_EQ(pDeleteCS(cs), kCSNoErr);
    EXPECT_EQ(cs, nullptr);
}

TEST(CriticalSection, MissingSectionAnswersParamErr)
{
    CriticalSectionID cs = nullptr;
    EXPECT_EQ(pEnterCS(cs), kCSParamErr);
    EXPECT_EQ(pLeaveCS(cs), kCSParamErr);
    EXPECT_EQ(pDeleteCS(cs), kCSParamErr);
    TCSLocker ignored(cs); // must neither crash nor lock anything
}
