// Draws every image of the editor into a folder (the bundle's Contents/Resources) as
// bmp%05d.png, at the sizes of EditorImages.h. Run at build time:
//   make_images OUTPUT_FOLDER

#include "resources/EditorImages.h"
#include "resources/ImagePainter.h"

#include <cairo.h>
#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches for the life of the process: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (const EditorImages::ImageSpec& spec : EditorImages::kAllImages) {
        cairo_surface_t* surface
            = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, spec.width, spec.height);
        cairo_t* cr = cairo_create(surface);
        const bool drawn = ImagePainter::drawImage(cr, spec.id);
        cairo_destroy(cr);
        char name[32];
        std::snprintf(name, sizeof name, "/bmp%05d.png", spec.id);
        const std::string path = folder + name;
        if (!drawn) {
            std::fprintf(stderr, "make_images: no drawing for image %d\n", spec.id);
            ++failures;
        } else if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
            ++failures;
        }
        cairo_surface_destroy(surface);
    }
    return failures == 0 ? 0 : 1;
}
