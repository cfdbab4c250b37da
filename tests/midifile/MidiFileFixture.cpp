#include "MidiFileFixture.h"

#include "midifile/TransMid.h"
#include "midifile/hmid.h"
#include "notes/TMemStream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

ByteVector hexBytes(std::string_view hex)
{
    ByteVector bytes;
    std::size_t i = 0;
    while (i < hex.size()) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(
            static_cast<unsigned char>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

std::string hexText(const ByteVector& bytes)
{
    std::string text;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        if (!text.empty())
            text += ' ';
        text += buffer;
    }
    return text;
}

ByteVector textBytes(std::string_view text)
{
    return ByteVector(text.begin(), text.end());
}

ByteVector concat(std::initializer_list<ByteVector> parts)
{
    ByteVector all;
    for (const ByteVector& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

ByteVector buildFile(hmid& midi)
{
    std::vector<char> bytes;
    TMemStream stream(bytes);
    midi.buildMidi(stream);
    return ByteVector(bytes.begin(), bytes.end());
}

ByteVector convertToFile(const TNotes& notes, bool padFirstBar)
{
    std::vector<char> bytes;
    TMemStream stream(bytes);
    Notes::transmid(notes, stream, padFirstBar);
    return ByteVector(bytes.begin(), bytes.end());
}

std::string scratchFolder(const std::string& name)
{
    const std::filesystem::path folder
        = std::filesystem::path(TAVI_BINARY_DIR) / "test-scratch" / "midifile" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void writeFile(const std::string& path, const ByteVector& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string runCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    status = pclose(pipe);
    return output;
}
