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

namespace {

struct SmfReader {
    const ByteVector& bytes;
    std::size_t pos = 0;
    std::size_t end;

    bool has(std::size_t n) const { return pos + n <= end; }
    unsigned long number(int n)
    {
        unsigned long v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | bytes[pos++];
        return v;
    }
    // false when the quantity runs past the end or over four bytes
    bool varLen(unsigned long& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (!has(1))
                return false;
            const unsigned char b = bytes[pos++];
            v = v << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
};

std::string trackProblem(SmfReader& r)
{
    bool ended = false;
    while (r.pos < r.end) {
        const std::size_t at = r.pos;
        const std::string where = " at byte " + std::to_string(at);
        if (ended)
            return "events after the end of track" + where;
        unsigned long delta;
        if (!r.varLen(delta))
            return "bad delta" + where;
        if (!r.has(1))
            return "delta without event" + where;
        const unsigned char status = r.bytes[r.pos++];
        if (status < 0x80)
            return "data byte where a status byte belongs" + where;
        if (status == 0xFF) {
            if (!r.has(1))
                return "cut meta event" + where;
            const unsigned char type = r.bytes[r.pos++];
            unsigned long length;
            if (type >= 0x80 || !r.varLen(length) || !r.has(length))
                return "bad meta event" + where;
            const std::size_t data = r.pos;
            r.pos += length;
            if (type == 0x2F) {
                if (length != 0)
                    return "end of track with data" + where;
                ended = true;
            } else if (type == 0x51 && length != 3) {
                return "tempo of length " + std::to_string(length) + where;
            } else if (type == 0x58 && length != 4) {
                return "time signature of length " + std::to_string(length) + where;
            } else if (type == 0x58 && (r.bytes[data] == 0 || r.bytes[data + 1] > 7)) {
                // A numerator of 0 or a denominator beyond 2^7 (a 128th note).
                return "bad time signature" + where;
            } else if (type == 0x59) {
                const int sharps = static_cast<signed char>(r.bytes[data]);
                if (length != 2 || sharps < -7 || sharps > 7 || r.bytes[data + 1] > 1)
                    return "bad key signature" + where;
            }
            continue;
        }
        if (status >= 0xF0)
            return "system event" + where;
        const int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
        if (!r.has(dataBytes))
            return "cut channel event" + where;
        for (int i = 0; i < dataBytes; ++i)
            if (r.bytes[r.pos++] >= 0x80)
                return "data byte above 127" + where;
    }
    return ended ? "" : "no end of track";
}

} // namespace

std::string smfProblem(const ByteVector& file)
{
    SmfReader r { file, 0, file.size() };
    if (!r.has(14) || std::string(file.begin(), file.begin() + 4) != "MThd")
        return "no header";
    r.pos = 4;
    if (r.number(4) != 6 || r.number(2) != 1)
        return "header is not format 1 of length 6";
    const unsigned long tracks = r.number(2);
    if (r.number(2) == 0)
        return "zero division";
    for (unsigned long t = 0; t < tracks; ++t) {
        r.end = file.size();
        if (!r.has(8) || std::string(file.begin() + r.pos, file.begin() + r.pos + 4) != "MTrk")
            return "track " + std::to_string(t) + " missing";
        r.pos += 4;
        const unsigned long length = r.number(4);
        if (!r.has(length))
            return "track " + std::to_string(t) + " longer than the file";
        r.end = r.pos + length;
        const std::string problem = trackProblem(r);
        if (!problem.empty())
            return "track " + std::to_string(t) + ": " + problem;
    }
    if (r.pos != file.size())
        return "bytes after the last announced track";
    return "";
}
