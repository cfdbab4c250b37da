// Normalizing raises what the plug-in hears and leaves alone what it takes for silence.

#include "host/InputGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(InputGain, RaisesSoundAndLeavesWhatThePlugInHearsAsSilence)
{
    // The plug-in's 16-bit input is 30000 per unit, truncated toward 0.
    const float step = 1.0f / 30000.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<float> block;
        float gain;
        bool raised;
    } cases[] = {
        { "digital silence", { 0, 0, 0, 0, 0 }, 10, false },
        { "a 16-bit file's noise floor (+-1 step of 32768)",
            { 1 / 32768.0f, -1 / 32768.0f, 0, 1 / 32768.0f, -1 / 32768.0f }, 40, false },
        { "NaN counts as silence", { 0, nan, 0.9f * step, 0, 0 }, 10, false },
        { "one sample the plug-in hears, at the end past four lanes",
            { 0, 0, 0, 0, 0.2f * step, 0, 0, 0, -1.5f * step }, 10, true },
        { "music", { 0.1f, -0.2f, 0.05f }, 2, true },
        { "unity gain", { 0.1f, -0.2f, 0.05f }, 1, false },
    };
    for (const auto& c : cases) {
        std::vector<float> block = c.block;
        applyInputGain(block.data(), block.size(), c.gain);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const float expected = c.raised ? c.block[i] * c.gain : c.block[i];
            if (std::isnan(c.block[i]))
                EXPECT_TRUE(std::isnan(block[i])) << c.what;
            else
                EXPECT_FLOAT_EQ(block[i], expected) << c.what << ", sample " << i;
        }
    }
}

} // namespace
