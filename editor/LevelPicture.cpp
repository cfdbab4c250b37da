#include "editor/LevelPicture.h"

#include "core/LevelBytes.h"
#include "editor/CVolumeForm.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr CColor kMargin = Palette::kPage;
constexpr CColor kInk = Palette::kInk;
constexpr CColor kInkSoft = Palette::kInkSoft;
constexpr CColor kGuide = Palette::kLevelGuide; // a C on the dark ground

// Seconds between labelled ticks: the smallest of these that leaves `minPixels` between
// labels.
double tickSeconds(double pixelsPerSecond, double minPixels)
{
    const double steps[]
        = { 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200 };
    for (double s : steps)
        if (s * pixelsPerSecond >= minPixels)
            return s;
    return 14400;
}

} // namespace

LevelPicture::LevelPicture(double stepSeconds, double totalSeconds)
{
    step = stepSeconds > 0 ? stepSeconds : 0.05;
    const double seconds = std::max(totalSeconds, 0.0);
    auto needed = static_cast<long>(std::ceil(seconds / step - 1e-9));
    needed = std::max(needed, 1L);
    // Too many columns: each covers several steps.
    const long factor = (needed + kMaxColumns - 1) / kMaxColumns;
    step *= static_cast<double>(factor);
    columnCount = static_cast<std::size_t>(
        std::clamp(static_cast<long>(std::ceil(seconds / step - 1e-9)), 1L, kMaxColumns));
    loudest.assign(columnCount * kNotes, 0.0f);
    sounding.assign(columnCount * kNotes, 0);
    heard.assign(columnCount, 0);
}

void LevelPicture::addFrame(double seconds, const float* intensities, const bool* states, int count)
{
    if (!(seconds >= 0) || !intensities)
        return;
    const auto column = std::min(static_cast<std::size_t>(seconds / step), columnCount - 1);
    heard[column] = 1;
    const int n = std::min(count, kNotes);
    float* level = &loudest[column * kNotes];
    std::uint8_t* on = &sounding[column * kNotes];
    for (int i = 0; i < n; ++i) {
        if (intensities[i] > level[i])
            level[i] = intensities[i];
        if (states && states[i])
            on[i] = 1;
    }
}

long LevelPicture::width() const
{
    return kLeft + static_cast<long>(columnCount) + kRight;
}

long LevelPicture::height() const
{
    return kTop + CVolumeForm::kRowsPerNote * kNotes + kBottom;
}

std::vector<unsigned char> LevelPicture::levelColumns() const
{
    std::vector<unsigned char> columns(columnCount * kNotes, 0);
    std::vector<unsigned char> bytes;
    bool states[kNotes];
    float smoothed = 0.0f;
    bool first = true;
    for (std::size_t c = 0; c < columnCount; ++c) {
        // A column without sound stays empty and leaves the loudness reference alone, so
        // that the first sound after a silence is seen against the sound before it.
        if (!heard[c])
            continue;
        for (int i = 0; i < kNotes; ++i)
            states[i] = sounding[c * kNotes + i] != 0;
        if (first) {
            // Start the reference at this column's loudest note rather than at nothing.
            float largest = 0.000001f;
            for (int i = 0; i < kNotes; ++i)
                largest = std::max(largest, loudest[c * kNotes + i]);
            smoothed = std::log(largest);
            first = false;
        }
        smoothed = computeLevelBytes(&loudest[c * kNotes], states, kNotes, smoothed, bytes);
        std::copy(bytes.begin(), bytes.end(), columns.begin() + static_cast<long>(c * kNotes));
    }
    return columns;
}

bool LevelPicture::write(const std::string& path, std::string& error) const
{
    const long w = width();
    const long h = height();
    const long plotHeight = CVolumeForm::kRowsPerNote * kNotes;
    COffscreenContext context(nullptr, w, h, kMargin);

    CColor palette[CVolumeForm::kPaletteSize];
    CVolumeForm::fillColors(palette);
    context.setFillColor(palette[0]);
    context.fillRect(CRect(kLeft, kTop, kLeft + static_cast<long>(columnCount), kTop + plotHeight));

    // Note names at every C (bank note 0 is C1, MIDI key 24), with a faint guide line.
    context.setFont(kNormalFontSmall, 0, kBoldFace);
    context.setFontColor(kInk);
    for (int octave = 0; octave < 7; ++octave) {
        const long row = kTop + CVolumeForm::kRowsPerNote * (kNotes - 1 - 12 * octave);
        context.setFrameColor(kGuide);
        context.moveTo(CPoint(kLeft, row + 2));
        context.lineTo(CPoint(kLeft + static_cast<long>(columnCount) - 1, row + 2));
        char name[8];
        std::snprintf(name, sizeof name, "C%d", octave + 1);
        context.drawString(name, CRect(0, row - 5, kLeft - 5, row + 8), 0, kRightText);
        context.setFrameColor(kInk);
        context.moveTo(CPoint(kLeft - 4, row + 2));
        context.lineTo(CPoint(kLeft - 1, row + 2));
    }

    // The columns, by the level display's own drawing: the notes that sounded are the notes
    // the plug-in sent (the level tap reports the recorder's notes), drawn as such.
    const std::vector<unsigned char> columns = levelColumns();
    for (std::size_t c = 0; c < columnCount; ++c) {
        SentKeys sent;
        for (int n = 0; n < kNotes; ++n)
            if (sounding[c * kNotes + n])
                sent.add(n);
        CVolumeForm::drawColumn(&context, kLeft + static_cast<long>(c), kTop, &columns[c * kNotes],
            kNotes, palette, sent);
    }

    // The time axis: a tick and a label every few seconds, small ticks between.
    const long axis = kTop + plotHeight;
    context.setFrameColor(kInk);
    context.moveTo(CPoint(kLeft, axis));
    context.lineTo(CPoint(kLeft + static_cast<long>(columnCount) - 1, axis));
    const double pixelsPerSecond = 1.0 / step;
    const double major = tickSeconds(pixelsPerSecond, 40);
    const double minor = tickSeconds(pixelsPerSecond, 8);
    const double total = static_cast<double>(columnCount) * step;
    context.setFont(kNormalFontSmall);
    for (long k = 0;; ++k) {
        const double t = k * minor;
        if (t > total + 1e-9)
            break;
        const long x = kLeft
            + std::min(
                static_cast<long>(std::lround(t / step)), static_cast<long>(columnCount) - 1);
        const bool labelled = std::fabs(std::remainder(t, major)) < minor / 2;
        context.setFrameColor(labelled ? kInk : kInkSoft);
        context.moveTo(CPoint(x, axis + 1));
        context.lineTo(CPoint(x, axis + (labelled ? 5 : 3)));
        if (labelled) {
            char label[32];
            if (major < 1)
                std::snprintf(label, sizeof label, "%.1f", t);
            else
                std::snprintf(label, sizeof label, "%.0f", t);
            context.setFontColor(kInk);
            context.drawString(label, CRect(x - 30, axis + 6, x + 30, axis + 18));
        }
    }
    // The unit, and the column's span when the picture has room for it.
    char caption[96];
    if (std::fabs(step - 0.05) < 1e-9 || std::fabs(step - 0.01) < 1e-9)
        std::snprintf(caption, sizeof caption, "seconds, %.0f ms per column", step * 1000);
    else
        std::snprintf(caption, sizeof caption,
            "seconds, %.0f ms per column (the loudest of each span)", step * 1000);
    context.setFontColor(kInkSoft);
    const CRect captionRect(kLeft, axis + 17, w - kRight, axis + 29);
    if (context.getStringWidth(caption) > captionRect.width())
        std::snprintf(caption, sizeof caption, "s");
    context.drawString(caption, captionRect, 0, kLeftText);

    std::string reason;
    if (!context.writePng(path.c_str(), reason)) {
        error = path + ": cannot write the picture: " + reason;
        return false;
    }
    return true;
}
