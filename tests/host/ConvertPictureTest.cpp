// tavi convert --picture on the bundled example: the picture's size and the orange bands of
// the recognised notes at the melody's keys and times.

#include "editor/LevelPicture.h"
#include "resources/ExampleMelody.h"
#include "tests/host/HostTestFixture.h"
#include "toolkit/Palette.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdint>

namespace {

using namespace tavi::test;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class Png {
public:
    explicit Png(const std::string& path)
        : surface(cairo_image_surface_create_from_png(path.c_str()))
    { }
    ~Png() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    Rgb at(long x, long y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(
            data + y * cairo_image_surface_get_stride(surface) + x * 4);
        return Rgb { int(pixel >> 16 & 255), int(pixel >> 8 & 255), int(pixel & 255) };
    }

private:
    cairo_surface_t* surface;
};

// The level display's colour of a note sent.
constexpr Rgb kSent { Palette::kSent.red, Palette::kSent.green, Palette::kSent.blue };

// The top row of key's band, and the column of a time, in the picture.
long rowOf(int key)
{
    return LevelPicture::kTop + 3 * (83 - (key - 24));
}

TEST(ConvertPicture, ShowsTheMelodysNotesSentAtTheirKeysAndTimes)
{
    ScratchFolder folder;
    const std::string picture = (folder / "levels.png").string();
    const ProgramRun run = runTavi({ "convert", exampleAudio(), "--picture", picture });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Picture written: " + picture), std::string::npos) << run.out;

    Png png(picture);
    ASSERT_TRUE(png.ok());
    // 4.65 s at 50 ms a column: 93 columns between the margins; 84 notes of 3 rows.
    EXPECT_EQ(png.width(), LevelPicture::kLeft + 93 + LevelPicture::kRight);
    EXPECT_EQ(png.height(), LevelPicture::kTop + 252 + LevelPicture::kBottom);

    for (const example::MelodyNote& note : example::melody()) {
        // The middle of the note (the detector decides a little after the onset).
        const double middle = note.start + note.length * 0.6;
        const long x = LevelPicture::kLeft + static_cast<long>(middle / 0.05);
        const long y = rowOf(note.key);
        // A bar over the key's three rows.
        EXPECT_EQ(png.at(x, y), kSent) << "key " << note.key << " at " << middle << " s";
        EXPECT_EQ(png.at(x, y + 1), kSent);
        EXPECT_EQ(png.at(x, y + 2), kSent);
        // No other key of the melody sounds at that moment.
        for (int other : { 55, 60, 62, 64, 65, 67 }) {
            if (other != note.key) {
                EXPECT_NE(png.at(x, rowOf(other)), kSent) << other << " at " << middle;
            }
        }
    }
    // Before the first note nothing sounds.
    for (int key = 24; key < 108; ++key)
        ASSERT_NE(png.at(LevelPicture::kLeft, rowOf(key)), kSent) << key;
}

TEST(ConvertPicture, FramesGiveOneColumnPer10Milliseconds)
{
    ScratchFolder folder;
    const std::string picture = (folder / "frames.png").string();
    const std::string midi = (folder / "notes.mid").string();
    const ProgramRun run = runTavi(
        { "convert", exampleAudio(), "-o", midi, "--picture", picture, "--picture-frames" });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Png png(picture);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), LevelPicture::kLeft + 465 + LevelPicture::kRight);
    // The long G4 (1.75 s to 2.45 s) is sent in every frame column of its middle.
    for (double t = 1.95; t < 2.35; t += 0.01)
        EXPECT_EQ(png.at(LevelPicture::kLeft + static_cast<long>(t / 0.01), rowOf(67)), kSent) << t;
}

TEST(ConvertPicture, BadUsesAreRefusedAndAnUnwritablePictureKeepsTheNotes)
{
    EXPECT_EQ(runTavi({ "convert", exampleAudio(), "--picture-frames", "--csv" }).exitStatus, 2);
    EXPECT_EQ(runTavi({ "convert", exampleAudio(), "--picture", "" }).exitStatus, 2);

    ScratchFolder folder;
    const std::string midi = (folder / "kept.mid").string();
    const ProgramRun run = runTavi({ "convert", exampleAudio(), "-o", midi, "--picture",
        (folder / "no-such-folder" / "p.png").string() });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("no-such-folder/p.png"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(midi));
}

TEST(ConvertPicture, ANonTaviPluginIsRefused)
{
    ScratchFolder folder;
    const ProgramRun run = runTavi({ "convert", exampleAudio(), "--plugin",
        testPlugin("MidiSenderPlugin"), "--picture", (folder / "p.png").string() });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("--picture needs the TAVI plug-in"), std::string::npos) << run.err;
}

} // namespace
