#include "host/FileConversion.h"

#include "host/HostError.h"
#include "notes/OutputTarget.h"

#include <filesystem>
#include <system_error>

namespace {

// Refuses to let an output replace the file it is made from.
void refuseOverwritingInput(const std::string& output, const std::string& input, const char* what)
{
    if (!output.empty() && IsSameFile(output, input))
        throw UsageError(
            output + ": " + what + " would overwrite the input " + input + "; choose another name");
}

// Whether two outputs name one file, existing or not.
bool sameDestination(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    const auto first = std::filesystem::weakly_canonical(a, error);
    const auto second = std::filesystem::weakly_canonical(b, error);
    return IsSameFile(a, b) || (!error && first == second);
}

} // namespace

AudioToMidiResult convertFile(
    const std::string& inputPath, const std::string& outputPath, const ConversionOptions& options)
{
    refuseOverwritingInput(outputPath, inputPath, "the MIDI file");
    refuseOverwritingInput(options.audio.recordPath, inputPath, "the plug-in's recording");
    refuseOverwritingInput(options.audio.picturePath, inputPath, "the picture");
    if (sameDestination(outputPath, options.audio.recordPath))
        throw UsageError(outputPath
            + ": the MIDI file and the plug-in's recording would be the "
              "same file");

    AudioToMidiResult result = convertWithCleanup(inputPath, options.audio, options.cleanup);
    if (!outputPath.empty())
        writeNotesMidiFile(outputPath, result);
    return result;
}
