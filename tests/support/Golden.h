#pragma once

#include <string>

namespace tavi::test {

// Compares an output that must not drift with its golden copy in tests/golden/NAME. On a
// difference the test fails with a unified diff, and the new output is left beside the build
// (TAVI_BINARY_DIR/golden-actual/NAME) for review. With TAVI_UPDATE_GOLDEN=1 in the
// environment the golden copy is rewritten instead, so a wanted change is one command and
// shows up as a diff in review.
void expectMatchesGolden(const std::string& name, const std::string& actual);

} // namespace tavi::test
