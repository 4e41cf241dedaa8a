// korvanthe-contentgen: the steps of the game's content that are not
// pictures drawn by librsvg: the menu sounds from their readable source, the
// JPEG encoding of a rendered picture, and the title strip laid over the
// backdrop.
//
//   korvanthe-contentgen sound --source FILE --name NN --out FILE.wav
//   korvanthe-contentgen jpeg --in FILE.png --quality 1..100 --out FILE.jpg
//   korvanthe-contentgen title --lettering FILE.png --backdrop FILE.jpg --out FILE.png
//
// The same inputs always give byte-identical files. An output is written
// beside its final name and renamed only once it is complete: a mistake in an
// input leaves the previous output untouched, and never a truncated file that
// the build would take as up to date.
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "contentgen/picture_steps.h"
#include "contentgen/sounds.h"
#include "contentgen/source_file.h"
#include "contentgen/wav_writer.h"

namespace korv::contentgen {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: korvanthe-contentgen sound --source FILE --name NN --out FILE.wav\n"
    "       korvanthe-contentgen jpeg --in FILE.png --quality 1..100 --out FILE.jpg\n"
    "       korvanthe-contentgen title --lettering FILE.png --backdrop FILE.jpg --out "
    "FILE.png\n";

struct UsageError : ContentError {
    using ContentError::ContentError;
};

// The options of one command: each named one must be given, once.
std::map<std::string, std::string> ParseOptions(int argc, char** argv,
                                                const std::vector<std::string>& names) {
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        bool known = false;
        for (const std::string& n : names) known = known || arg == "--" + n;
        if (!known) throw UsageError("unknown option " + arg);
        if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
        if (!options.emplace(arg.substr(2), argv[++i]).second)
            throw UsageError("option " + arg + " given twice");
    }
    for (const std::string& n : names)
        if (!options.count(n)) throw UsageError("--" + n + " is required");
    return options;
}

// Holds SDL_image open for the run. SDL itself is not initialised: nothing
// here needs a video or audio device, and build machines have none.
struct Libraries {
    Libraries() {
        const int wanted = IMG_INIT_JPG | IMG_INIT_PNG;
        if ((IMG_Init(wanted) & wanted) != wanted)
            throw ContentError(std::string("cannot start SDL_image: ") + IMG_GetError());
    }
    ~Libraries() { IMG_Quit(); }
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

// An input must be there and be a file before anything is written.
void RequireFile(const fs::path& file) {
    if (!fs::is_regular_file(file)) throw ContentError(file.string() + ": no such file");
}

void MakeJpeg(const std::map<std::string, std::string>& o) {
    const fs::path in = o.at("in"), out = o.at("out");
    if (out.extension() != ".jpg") throw UsageError(out.string() + ": a JPEG is written as .jpg");
    const std::string& text = o.at("quality");
    int quality = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), quality);
    if (ec != std::errc() || end != text.data() + text.size() || quality < 1 || quality > 100)
        throw UsageError("--quality " + text + ": want 1 to 100");
    RequireFile(in);
    Libraries libraries;
    WriteOutput(out, [&](const fs::path& file) { EncodeJpeg(in, quality, file); });
}

void MakeTitle(const std::map<std::string, std::string>& o) {
    const fs::path lettering = o.at("lettering"), backdrop = o.at("backdrop"), out = o.at("out");
    if (out.extension() != ".png")
        throw UsageError(out.string() + ": the title strip is written as .png");
    RequireFile(lettering);
    RequireFile(backdrop);
    Libraries libraries;
    WriteOutput(out, [&](const fs::path& file) { LayTitle(lettering, backdrop, file); });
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

int Run(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (command == "jpeg")
            MakeJpeg(ParseOptions(argc, argv, {"in", "quality", "out"}));
        else if (command == "title")
            MakeTitle(ParseOptions(argc, argv, {"lettering", "backdrop", "out"}));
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
