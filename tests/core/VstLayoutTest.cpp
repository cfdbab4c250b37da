// Pins the binary layout of the VST 2 declarations to what 64-bit Linux hosts load.

#include "core/VstInterface.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace {

struct FieldOffset {
    const char* field;
    std::size_t actual;
    std::size_t expected;
};

void expectOffsets(const std::vector<FieldOffset>& fields)
{
    for (const FieldOffset& field : fields)
        EXPECT_EQ(field.actual, field.expected) << field.field;
}

#define FIELD(type, name, offset) FieldOffset { #name, offsetof(type, name), offset }

TEST(VstLayout, EffectRecordHasTheSixtyFourBitOffsets)
{
    static_assert(sizeof(void*) == 8, "these offsets are those of a 64-bit target");
    expectOffsets({
        FIELD(AEffect, magic, 0),
        FIELD(AEffect, dispatcher, 8),
        FIELD(AEffect, process, 16),
        FIELD(AEffect, setParameter, 24),
        FIELD(AEffect, getParameter, 32),
        FIELD(AEffect, numPrograms, 40),
        FIELD(AEffect, numParams, 44),
        FIELD(AEffect, numInputs, 48),
        FIELD(AEffect, numOutputs, 52),
        FIELD(AEffect, flags, 56),
        FIELD(AEffect, resvd1, 64),
        FIELD(AEffect, resvd2, 72),
        FIELD(AEffect, initialDelay, 80),
        FIELD(AEffect, realQualities, 84),
        FIELD(AEffect, offQualities, 88),
        FIELD(AEffect, ioRatio, 92),
        FIELD(AEffect, object, 96),
        FIELD(AEffect, user, 104),
        FIELD(AEffect, uniqueID, 112),
        FIELD(AEffect, version, 116),
        FIELD(AEffect, processReplacing, 120),
        FIELD(AEffect, future, 128),
    });
    EXPECT_EQ(sizeof(AEffect::future), 60u);
    EXPECT_EQ(sizeof(AEffect), 192u);
}

TEST(VstLayout, EventRecordsMatchTheInterface)
{
    expectOffsets({
        FIELD(VstEvents, numEvents, 0),
        FIELD(VstEvents, reserved, 8),
        FIELD(VstEvents, events, 16),
        FIELD(VstEvent, type, 0),
        FIELD(VstEvent, byteSize, 4),
        FIELD(VstEvent, deltaFrames, 8),
        FIELD(VstEvent, flags, 12),
        FIELD(VstEvent, data, 16),
        FIELD(VstMidiEvent, type, 0),
        FIELD(VstMidiEvent, byteSize, 4),
        FIELD(VstMidiEvent, deltaFrames, 8),
        FIELD(VstMidiEvent, flags, 12),
        FIELD(VstMidiEvent, noteLength, 16),
        FIELD(VstMidiEvent, noteOffset, 20),
        FIELD(VstMidiEvent, midiData, 24),
        FIELD(VstMidiEvent, detune, 28),
        FIELD(VstMidiEvent, noteOffVelocity, 29),
        FIELD(VstMidiEvent, reserved1, 30),
        FIELD(VstMidiEvent, reserved2, 31),
    });
    EXPECT_EQ(sizeof(VstEvents), 32u);
    EXPECT_EQ(sizeof(VstEvent), 32u);
    EXPECT_EQ(sizeof(VstMidiEvent), 32u);
}

TEST(VstLayout, EditorRecordsMatchTheInterface)
{
    expectOffsets({
        FIELD(ERect, top, 0),
        FIELD(ERect, left, 2),
        FIELD(ERect, bottom, 4),
        FIELD(ERect, right, 6),
        FIELD(VstKeyCode, character, 0),
        FIELD(VstKeyCode, virt, 4),
        FIELD(VstKeyCode, modifier, 5),
        FIELD(VstFileType, name, 0),
        FIELD(VstFileType, macType, 128),
        FIELD(VstFileType, dosType, 136),
        FIELD(VstFileType, unixType, 144),
        FIELD(VstFileType, mimeType1, 152),
        FIELD(VstFileType, mimeType2, 280),
        FIELD(VstFileSelect, command, 0),
        FIELD(VstFileSelect, type, 4),
        FIELD(VstFileSelect, macCreator, 8),
        FIELD(VstFileSelect, nbFileTypes, 12),
        FIELD(VstFileSelect, fileTypes, 16),
        FIELD(VstFileSelect, title, 24),
        FIELD(VstFileSelect, initialPath, 1048),
        FIELD(VstFileSelect, returnPath, 1056),
        FIELD(VstFileSelect, sizeReturnPath, 1064),
        FIELD(VstFileSelect, returnMultiplePaths, 1072),
        FIELD(VstFileSelect, nbReturnPath, 1080),
        FIELD(VstFileSelect, reserved, 1088),
        FIELD(VstFileSelect, future, 1096),
    });
    EXPECT_EQ(sizeof(ERect), 8u);
    EXPECT_EQ(sizeof(VstKeyCode), 8u);
    EXPECT_EQ(sizeof(VstFileType), 408u);
    EXPECT_EQ(sizeof(VstFileSelect), 1216u);
}

TEST(VstLayout, FourCharacterCodesPutTheFirstCharacterHighest)
{
    EXPECT_EQ(vstFourCC('V', 's', 't', 'P'), kEffectMagic);
    EXPECT_EQ(vstFourCC('N', 'v', 'E', 'f'), kEffectIdentify);
    EXPECT_EQ(vstFourCC('T', 'A', 'V', '1'), 0x54415631);
}

} // namespace
