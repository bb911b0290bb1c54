// Makes the scene's default media: winter backgrounds, snow-flake pictures and impact
// sounds, all drawn and synthesised here. Usage: make_media [data folder] (default "data").
// Pictures go out through ImageMagick's `convert` (PNG for flakes, JPEG for backgrounds).

#include "Backgrounds.h"
#include "Flakes.h"
#include "Sounds.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the external tool and waits for it. The quotes keep paths with spaces whole. The raw file
// is deleted even when the conversion fails, so no intermediate picture stays in the data folder.
bool convert(const fs::path& from, const std::string& options, const fs::path& to) {
    std::string command = "convert '" + from.string() + "' " + options + " '" + to.string() + "'";
    bool ok = std::system(command.c_str()) == 0;
    fs::remove(from);
    if (!ok) std::fprintf(stderr, "make_media: convert failed for %s\n", to.c_str());
    return ok;
}

bool makeBackgrounds(const fs::path& folder, int width, int height) {
    bool ok = true;
    unsigned seed = 1;
    for (const Background& background : backgrounds()) {
        fs::path raw = folder / (background.name + ".ppm");
        Canvas canvas = background.paint(width, height);
        // The call stands before `&& ok`, so a failed picture marks the run as failed but the
        // later ones are still made. The seed goes up by one with each background.
        ok = canvas.writePpm(raw, seed++) && ok;
        ok = convert(raw, "-quality 90 -sampling-factor 4:2:0 -strip", folder / (background.name + ".jpg")) && ok;
        std::printf("%s\n", (folder / (background.name + ".jpg")).c_str());
    }
    return ok;
}

bool makeFlakes(const fs::path& folder, int size) {
    bool ok = true;
    for (const FlakeDesign& design : flakeDesigns()) {
        fs::path raw = folder / (design.name + ".pam");
        ok = paintFlake(design, size).writePam(raw) && ok;
        // The PNG32: prefix asks ImageMagick for 8-bit RGBA, so the alpha channel is written even
        // where a smaller format would do.
        ok = convert(raw, "-strip", "PNG32:" + (folder / (design.name + ".png")).string()) && ok;
        std::printf("%s\n", (folder / (design.name + ".png")).c_str());
    }
    return ok;
}

bool makeSounds(const fs::path& folder) {
    bool ok = true;
    for (const SoundDesign& design : soundDesigns()) {
        fs::path path = folder / (design.name + ".wav");
        ok = writeWav(path.string(), synthesise(design)) && ok;
        std::printf("%s\n", path.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path data = argc > 1 ? argv[1] : "data";
    const char* only = argc > 2 ? argv[2] : "";   // "bgs", "flakes" or "sfx" to make one set
    // All three folders are made even when only one set is asked for; existing ones are left as
    // they are.
    for (const char* sub : {"bgs", "flakes", "sfx"}) fs::create_directories(data / sub);
    bool ok = true;
    std::string which = only;
    // No second argument means an empty `which`, and so all three sets.
    if (which.empty() || which == "bgs") ok = makeBackgrounds(data / "bgs", 1920, 1080) && ok;
    if (which.empty() || which == "flakes") ok = makeFlakes(data / "flakes", 128) && ok;
    if (which.empty() || which == "sfx") ok = makeSounds(data / "sfx") && ok;
    return ok ? 0 : 1;
}
