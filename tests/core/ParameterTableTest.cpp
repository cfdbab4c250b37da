// The parameter table that both plug-in formats, tavi and the bundle description read: its
// rows are consistent, the VST 2 plug-in shows exactly its names and labels, and user values
// survive the way to host values and back as their display shows them.

#include "core/ParameterTable.h"
#include "core/CTAVIguivstEx.h"
#include "core/ParameterText.h"
#include "tests/core/FakeHostFixture.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using tavi::test::FakeHost;

TEST(ParameterTable, RowsAreConsistent)
{
    std::set<std::string> symbols;
    for (std::size_t i = 0; i < ParamTable.size(); ++i) {
        const TaviParameter& p = ParamTable[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.index, static_cast<int>(i));
        EXPECT_LT(p.minimum, p.maximum);
        // VST 2 hosts see every row, each by its name.
        EXPECT_GT(std::strlen(p.name), 0u);
        if (!p.lv2Port)
            continue;
        // LV2 symbols: unique C identifiers, never the audio or MIDI ports' own.
        const std::string symbol = p.symbol;
        ASSERT_FALSE(symbol.empty());
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(symbol[0])));
        for (char c : symbol)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << symbol;
        EXPECT_TRUE(symbols.insert(symbol).second) << symbol;
        for (const char* port : { "in", "out", "control", "midi_out" })
            EXPECT_NE(symbol, port);
        // The start value lies in the range a user sees.
        EXPECT_GE(userDefault(p), p.minimum) << p.name;
        EXPECT_LE(userDefault(p), p.maximum) << p.name;
    }
}

TEST(ParameterTable, TheVstPluginShowsItsNamesAndLabels)
{
    FakeHost host;
    auto* effect = new CTAVIguivstEx(FakeHost::callback);
    AEffect* record = effect->getAeffect();
    ASSERT_EQ(record->numParams, kNumParams);
    for (int i = 0; i < kNumParams; ++i) {
        const TaviParameter& p = ParamTable[static_cast<std::size_t>(i)];
        char name[64] = "";
        char label[64] = "";
        char display[64] = "";
        char expected[64] = "";
        record->dispatcher(record, effGetParamName, i, 0, name, 0.0f);
        record->dispatcher(record, effGetParamLabel, i, 0, label, 0.0f);
        record->dispatcher(record, effGetParamDisplay, i, 0, display, 0.0f);
        parameterDisplay(i, p.defaultValue, expected, sizeof expected);
        EXPECT_STREQ(name, p.name);
        EXPECT_STREQ(label, p.label);
        EXPECT_STREQ(display, expected) << p.name;
        EXPECT_FLOAT_EQ(record->getParameter(record, i), p.defaultValue) << p.name;
        EXPECT_EQ(record->dispatcher(record, effCanBeAutomated, i, 0, nullptr, 0.0f),
            p.automatable ? 1 : 0)
            << p.name;
    }
    // Every row but the editor's file name signal.
    EXPECT_EQ(kNumParams, kParamTableSize);
    EXPECT_FALSE(ParamTable[kParamFileNameChosen].automatable);
    EXPECT_TRUE(ParamTable[kParamLookAhead].automatable);
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
}

TEST(ParameterTable, WholeUserValuesComeBackAsTheyDisplay)
{
    for (const int index : { int(kParamVelocity), int(kParamInstrument), int(kParamChannel) }) {
        const TaviParameter& p = ParamTable[static_cast<std::size_t>(index)];
        for (int n = static_cast<int>(p.minimum); n <= static_cast<int>(p.maximum); ++n) {
            const float host = fromUserValue(p, static_cast<float>(n));
            EXPECT_EQ(toUserValue(p, host), static_cast<float>(n)) << p.name << ' ' << n;
            EXPECT_LE(host, p.scale == ParamScale::MidiNumber ? 1.0f : p.maximum);
        }
    }
    char text[32];
    parameterDisplay(
        kParamVelocity, fromUserValue(ParamTable[kParamVelocity], 100), text, sizeof text);
    EXPECT_STREQ(text, "100");
}

TEST(ParameterTable, SensitivityReadsInDecibels)
{
    const TaviParameter& p = ParamTable[kParamSensitivity];
    EXPECT_FLOAT_EQ(userDefault(p), -35.0f);
    for (int db = -40; db <= 0; ++db) {
        char text[32];
        const float host = fromUserValue(p, static_cast<float>(db));
        EXPECT_NEAR(toUserValue(p, host), static_cast<float>(db), 1e-5f);
        parameterDisplay(kParamSensitivity, host, text, sizeof text);
        EXPECT_EQ(std::string(text), std::to_string(db) + " dB");
    }
}

TEST(ParameterTable, LookAheadReadsInWholeMilliseconds)
{
    const TaviParameter& p = ParamTable[kParamLookAhead];
    EXPECT_FLOAT_EQ(userDefault(p), kDefaultLookAheadMs);
    for (int ms = 0; ms <= 250; ++ms) {
        char text[32];
        const float host = fromUserValue(p, static_cast<float>(ms));
        EXPECT_NEAR(toUserValue(p, host), static_cast<float>(ms), 1e-4f);
        parameterDisplay(kParamLookAhead, host, text, sizeof text);
        EXPECT_EQ(std::string(text), std::to_string(ms) + " ms");
    }
    // A host value between whole ms shows the nearest; the switch shows the interface's number.
    char text[32];
    parameterDisplay(kParamLookAhead, 0.5f / 250.0f * 301.0f, text, sizeof text);
    EXPECT_STREQ(text, "151 ms");
    parameterDisplay(kParamCleanup, 1.0f, text, sizeof text);
    EXPECT_STREQ(text, "1.000000");
}

TEST(ParameterTable, UserValuesOutsideTheRangeAreHeldToIt)
{
    const struct {
        int index;
        float user;
        float host;
    } cases[] = {
        { kParamSensitivity, -100.0f, 1.0f },
        { kParamSensitivity, 3.0f, 0.0f },
        { kParamSensitivity, NAN, 1.0f },
        { kParamPolyphony, 2.0f, 1.0f },
        { kParamChannel, 16.5f, 15.0f },
        { kParamChannel, 3.9f, 3.0f },
        { kParamMidiOut, 0.3f, 1.0f },
        { kParamHostOut, 0.0f, 0.0f },
        { kParamEqualizerFirst, -1.0f, 0.0f },
        { kParamLookAhead, 300.0f, 1.0f },
        { kParamLookAhead, -5.0f, 0.0f },
        { kParamLookAhead, NAN, 0.0f },
        { kParamLookAhead, 99.7f, 0.396f }, // whole ms
        { kParamCleanup, 0.5f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(
            fromUserValue(ParamTable[static_cast<std::size_t>(c.index)], c.user), c.host)
            << ParamTable[static_cast<std::size_t>(c.index)].name << ' ' << c.user;
}

} // namespace
