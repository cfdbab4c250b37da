#include "host/FileConversion.h"

#include "host/HostError.h"
#include "notes/OutputTarget.h"

#include <iterator>

namespace {

// Refuses to let an output replace the file it is made from.
void refuseOverwritingInput(const std::string& output, const std::string& input, const char* what)
{
    if (!output.empty() && IsSameFile(output, input))
        throw UsageError(
            output + ": " + what + " would overwrite the input " + input + "; choose another name");
}

} // namespace

void checkConversionOutputs(
    const std::string& inputPath, const std::string& outputPath, const ConversionOptions& options)
{
    refuseOverwritingInput(outputPath, inputPath, "the MIDI file");
    refuseOverwritingInput(options.audio.recordPath, inputPath, "the plug-in's recording");
    refuseOverwritingInput(options.audio.picturePath, inputPath, "the picture");
    const struct {
        const std::string& path;
        const char* what;
    } outputs[] = {
        { outputPath, "the MIDI file" },
        { options.audio.recordPath, "the plug-in's recording" },
        { options.audio.picturePath, "the picture" },
    };
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            if (IsSameDestination(outputs[i].path, outputs[j].path))
                throw UsageError(outputs[j].path + ": " + outputs[i].what + " and "
                    + outputs[j].what + " would be the same file");
        }
    }
}

AudioToMidiResult convertFile(
    const std::string& inputPath, const std::string& outputPath, const ConversionOptions& options)
{
    checkConversionOutputs(inputPath, outputPath, options);
    AudioToMidiResult result = convertWithCleanup(inputPath, options.audio, options.cleanup);
    if (!outputPath.empty())
        writeNotesMidiFile(outputPath, result);
    return result;
}
