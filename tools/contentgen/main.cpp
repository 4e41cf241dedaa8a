// korvanthe-contentgen: makes one of the game's pictures or sounds from its
// readable source under content/.
//
//   korvanthe-contentgen backdrop --source FILE --out FILE.jpg
//   korvanthe-contentgen title --source FILE --font FILE --backdrop FILE.jpg --out FILE.png
//   korvanthe-contentgen sound --source FILE --name NN --out FILE.wav
//   korvanthe-contentgen picture --source FILE --fonts NAME=FILE,... [--size N]
//                                --out FILE.png|FILE.jpg
//
// A picture (a jacket, a stage background, a note, the icon) is written as
// PNG or JPEG by the name's ending; its source names its fonts by the names
// given here. --size makes it N pixels wide (and as much smaller in height),
// each pixel the average of what it covers: the icon is drawn once large and
// written at every size the desktop asks for.
// The title strip is drawn on the backdrop as the game decodes it, so it takes
// the generated backdrop. The same sources always give byte-identical files.
// An output is written beside its final name and renamed only once it is
// complete: a mistake in a source leaves the previous output untouched, and
// never a truncated file that the build would take as up to date.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "contentgen/backdrop.h"
#include "contentgen/image.h"
#include "contentgen/picture.h"
#include "contentgen/sdl_handles.h"
#include "contentgen/sounds.h"
#include "contentgen/source_file.h"
#include "contentgen/title.h"
#include "contentgen/wav_writer.h"

namespace korv::contentgen {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: korvanthe-contentgen backdrop --source FILE --out FILE.jpg\n"
    "       korvanthe-contentgen title --source FILE --font FILE --backdrop FILE.jpg --out "
    "FILE.png\n"
    "       korvanthe-contentgen sound --source FILE --name NN --out FILE.wav\n"
    "       korvanthe-contentgen picture --source FILE --fonts NAME=FILE,... [--size N] --out "
    "FILE.png|FILE.jpg\n";

struct UsageError : ContentError {
    using ContentError::ContentError;
};

// The options of one command: each named one must be given, once; each
// optional one at most once.
std::map<std::string, std::string> ParseOptions(int argc, char** argv,
                                                const std::vector<std::string>& names,
                                                const std::vector<std::string>& optional = {}) {
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        bool known = false;
        for (const std::string& n : names) known = known || arg == "--" + n;
        for (const std::string& n : optional) known = known || arg == "--" + n;
        if (!known) throw UsageError("unknown option " + arg);
        if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
        if (!options.emplace(arg.substr(2), argv[++i]).second)
            throw UsageError("option " + arg + " given twice");
    }
    for (const std::string& n : names)
        if (!options.count(n)) throw UsageError("--" + n + " is required");
    return options;
}

// Holds the SDL libraries open for the run. SDL itself is not initialised:
// nothing here needs a video or audio device, and build machines have none.
struct Libraries {
    Libraries() {
        if (TTF_Init() != 0)
            throw ContentError(std::string("cannot start SDL_ttf: ") + TTF_GetError());
        int wanted = IMG_INIT_JPG | IMG_INIT_PNG;
        if ((IMG_Init(wanted) & wanted) != wanted) {
            TTF_Quit();
            throw ContentError(std::string("cannot start SDL_image: ") + IMG_GetError());
        }
    }
    ~Libraries() {
        IMG_Quit();
        TTF_Quit();
    }
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;
};

// Writes the output through write() under a temporary name beside it, then
// renames it into place.
void WriteOutput(const fs::path& out, const std::function<void(const fs::path&)>& write) {
    fs::path part = out;
    part += ".part";
    try {
        write(part);
        std::error_code ec;
        fs::rename(part, out, ec);
        if (ec) throw ContentError(out.string() + ": cannot write: " + ec.message());
    } catch (...) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw;
    }
}

void MakeBackdrop(const std::map<std::string, std::string>& o) {
    const SourceFile source = ReadSourceFile(o.at("source"));
    Libraries libraries;
    const BackdropResult backdrop = RenderBackdrop(source);
    WriteOutput(o.at("out"), [&](const fs::path& file) {
        SaveJpg(backdrop.picture, file, backdrop.jpegQuality, backdrop.seed);
    });
}

void MakeTitle(const std::map<std::string, std::string>& o) {
    const SourceFile source = ReadSourceFile(o.at("source"));
    const fs::path font = o.at("font"), backdropFile = o.at("backdrop");
    if (!fs::is_regular_file(font)) throw ContentError(font.string() + ": font file not found");
    Libraries libraries;
    SurfacePtr decoded(IMG_Load(backdropFile.string().c_str()));
    if (!decoded) throw ContentError(backdropFile.string() + ": cannot read: " + IMG_GetError());
    const TitleResult title = RenderTitle(source, font, FromSurface(decoded.get()));
    WriteOutput(o.at("out"),
                [&](const fs::path& file) { SavePng(title.picture, file, title.seed); });
}

void MakeSound(const std::map<std::string, std::string>& o) {
    const SourceFile source = ReadSourceFile(o.at("source"));
    const std::string& name = o.at("name");
    for (const NamedSound& s : RenderSounds(source))
        if (s.name == name) {
            WriteOutput(o.at("out"), [&](const fs::path& file) { WriteWav(s.pcm, file); });
            return;
        }
    throw ContentError(source.origin + ": has no sound named " + name);
}

void MakePicture(const std::map<std::string, std::string>& o) {
    const fs::path out = o.at("out");
    const std::string ending = out.extension().string();
    if (ending != ".png" && ending != ".jpg")
        throw UsageError(out.string() + ": a picture is written as .png or .jpg");
    const FontTable fonts = ParseFontTable(o.at("fonts"));
    for (const auto& [name, file] : fonts)
        if (!fs::is_regular_file(file))
            throw ContentError(file.string() + ": font file not found (" + name + ")");
    int width = 0;
    if (o.count("size")) {
        const std::string& text = o.at("size");
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), width);
        if (ec != std::errc() || end != text.data() + text.size() || width < 1 || width > 4096)
            throw UsageError("--size " + text + ": want a width of 1 to 4096 pixels");
    }
    const SourceFile source = ReadSourceFile(o.at("source"));
    Libraries libraries;
    PictureResult picture = RenderPicture(source, fonts);
    if (ending == ".jpg" && picture.jpegQuality == 0)
        throw ContentError(source.origin + ": a JPEG needs quality= on its image line");
    if (ending == ".jpg" && picture.corner > 0.0)
        throw ContentError(source.origin + ": a JPEG cannot have transparent corners");
    if (width > 0 && width != picture.picture.w) {
        if (width > picture.picture.w)
            throw ContentError(source.origin + ": --size " + std::to_string(width) +
                               " is larger than the picture's own width " +
                               std::to_string(picture.picture.w));
        const double k = static_cast<double>(width) / picture.picture.w;
        const int height = std::max(1, static_cast<int>(std::lround(picture.picture.h * k)));
        picture.picture = Resample(picture.picture, width, height);
        picture.corner *= k;
    }
    WriteOutput(out, [&](const fs::path& file) {
        const Image& img = picture.picture;
        if (ending == ".jpg")
            SaveJpg(img, file, picture.jpegQuality, picture.seed);
        else if (picture.corner > 0.0)
            SavePngWithAlpha(img, RoundedRect(img.w, img.h, picture.corner), file, picture.seed);
        else
            SavePng(img, file, picture.seed);
    });
}

int Run(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (command == "backdrop")
            MakeBackdrop(ParseOptions(argc, argv, {"source", "out"}));
        else if (command == "title")
            MakeTitle(ParseOptions(argc, argv, {"source", "font", "backdrop", "out"}));
        else if (command == "picture")
            MakePicture(ParseOptions(argc, argv, {"source", "fonts", "out"}, {"size"}));
        else if (command == "sound")
            MakeSound(ParseOptions(argc, argv, {"source", "name", "out"}));
        else
            throw UsageError(command.empty() ? "no command" : "unknown command " + command);
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "korvanthe-contentgen: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const ContentError& e) {
        std::cerr << "korvanthe-contentgen: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "korvanthe-contentgen: unexpected failure: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace
}  // namespace korv::contentgen

int main(int argc, char** argv) {
    return korv::contentgen::Run(argc, argv);
}
