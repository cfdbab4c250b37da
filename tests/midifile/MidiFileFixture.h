#pragma once

#include <string>
#include <string_view>
#include <vector>

class hmid;
class TNotes;

using ByteVector = std::vector<unsigned char>;

// "4D 54 68 64" -> the bytes; spaces separate bytes.
ByteVector hexBytes(std::string_view hex);
// The bytes as "4D 54 68 64", for readable failure messages.
std::string hexText(const ByteVector& bytes);
ByteVector textBytes(std::string_view text);
ByteVector concat(std::initializer_list<ByteVector> parts);

// The file midi.buildMidi writes, captured through a memory stream.
ByteVector buildFile(hmid& midi);
// The file Notes::transmid writes for the document.
ByteVector convertToFile(const TNotes& notes, bool padFirstBar = false);

// A fresh empty folder under the build tree for files a test writes and reads back.
std::string scratchFolder(const std::string& name);
void writeFile(const std::string& path, const ByteVector& bytes);

// Runs a shell command; returns its standard output and stores its exit status.
std::string runCommand(const std::string& command, int& status);

// Walks a whole Standard MIDI File as a strict reader would: header, chunk lengths, every
// event with its status byte (this writer uses no running status), data bytes below 0x80,
// variable-length quantities of at most four bytes, meta-event lengths, key and time
// signature ranges, and an end of track that closes every track exactly at its chunk's end.
// Answers "" for a valid file, else what is wrong and where.
std::string smfProblem(const ByteVector& file);
