#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace tavi::test {

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// diff -u of two files, for the failure message.
std::string unifiedDiff(const std::filesystem::path& expected, const std::filesystem::path& actual)
{
    const std::string command = "diff -u '" + expected.string() + "' '" + actual.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return "(diff could not run)";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    return text;
}

bool updating()
{
    const char* flag = std::getenv("TAVI_UPDATE_GOLDEN");
    return flag != nullptr && std::string(flag) == "1";
}

} // namespace

void expectMatchesGolden(const std::string& name, const std::string& actual)
{
    const std::filesystem::path golden = std::filesystem::path(TAVI_SOURCE_DIR) / "tests/golden" / name;
    if (updating()) {
        writeFile(golden, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden))
        << golden << " is missing: run the test with TAVI_UPDATE_GOLDEN=1 to write it";
    if (readFile(golden) == actual)
        return;
    const std::filesystem::path kept
        = std::filesystem::path(TAVI_BINARY_DIR) / "golden-actual" / name;
    writeFile(kept, actual);
    ADD_FAILURE() << name << " differs from its golden copy (new output kept in " << kept
                  << "; TAVI_UPDATE_GOLDEN=1 rewrites the golden copy):\n"
                  << unifiedDiff(golden, kept);
}

} // namespace tavi::test
