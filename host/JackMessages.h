#pragma once

// libjack prints its own messages on stderr ("Cannot connect to server socket ...", "jack
// server is not running or cannot be started", shared-memory notes) whenever a client cannot
// reach a server or loses it. tavi says what matters in one line of its own, so these are
// dropped. libjack is one per process: this covers the plug-in's client too. Any thread, before
// the first JACK call that matters.
void keepJackMessagesQuiet();
