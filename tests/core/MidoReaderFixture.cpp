// The MIDI file reader of the routing tests (python3-mido), shared with the effect's tests.
#include "tests/routing/RecordingFileFixture.cpp"
