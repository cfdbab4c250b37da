#pragma once

// The plug-in's own requests that a host of ours (tavi, the tests) sends through the plug-in
// format's vendor channel (VST 2: effVendorSpecific with the code as index). One place for the
// codes, shared by the plug-in, tavi and the tests. No plug-in format's types appear here.

#include <cstdint>

// Four characters as one code, the first in the most significant byte.
constexpr std::int32_t vendorRequestCode(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// 'TAVR', ptr a zero-terminated path: sets the output file name of the recording (what the
// editor's file selector does). The plug-in answers 1 when it took the name, 0 for a null,
// empty or too long name. Hosts then switch the file output (parameter 94) on to record.
constexpr std::int32_t kVendorSetOutputFile = vendorRequestCode('T', 'A', 'V', 'R');

// 'TAVQ', ptr to two pointer-sized integers: the plug-in writes the MIDI messages still waiting
// for the device output (the fullest destination) and how many can wait, and answers 1. A host
// streaming faster than real time waits on it so that no note is dropped. Not on the audio
// thread.
constexpr std::int32_t kVendorMidiQueue = vendorRequestCode('T', 'A', 'V', 'Q');

// 'TAVD', value 1: the MIDI events for the host carry their exact latency-corrected dates
// relative to the block that delivers them, before or after the block too, instead of dates
// inside the block; value 0 goes back to dates inside the block. The plug-in answers 1. For
// hosts that place events on their own timeline (tavi convert), not for hosts that play them.
constexpr std::int32_t kVendorExactEventDates = vendorRequestCode('T', 'A', 'V', 'D');

// 'TAVL', ptr to a TaviLevelTap (core/LevelTap.h): after every analysis frame the plug-in hands
// the detector's per-note levels to the host's function, on the audio thread; it answers 1. A
// null ptr or function removes the tap. The notes the plug-in sends do not change. Not on the
// audio thread.
constexpr std::int32_t kVendorLevelTap = vendorRequestCode('T', 'A', 'V', 'L');
// 'TAVC', ptr to a CleanupSettings (cleanup/CleanupSettings.h): the rules of the plug-in's live
// clean-up, in place of its own (a host converting files sets them from its options); the
// plug-in answers 1. Not while the plug-in processes.
constexpr std::int32_t kVendorCleanupRules = vendorRequestCode('T', 'A', 'V', 'C');

// 'PreS', opt the scale factor: the host's content scale for the editor (1.0 at 96 dpi, 2.0
// on a screen drawn at twice the pixels), as hosts that scale plug-in windows send it. The
// plug-in answers 1 and draws its editor at that scale (from its next opening, or at once when
// it is open) unless the user chose a size of their own. Host's user-interface thread.
constexpr std::int32_t kVendorContentScale = vendorRequestCode('P', 'r', 'e', 'S');
