// korvanthe-contentgen: builds the game's pictures and sounds from the
// readable sources under content/.
//
//   korvanthe-contentgen --content DIR --font FILE --out DIR
//
// reads DIR/backdrop/backdrop.txt, DIR/title/title.txt and
// DIR/sounds/sounds.txt, and writes OUT/data/bg08.jpg, OUT/data/title.png
// and OUT/wav/NN.wav. The same sources always give byte-identical files.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "backdrop.hpp"
#include "image.hpp"
#include "sdl_handles.hpp"
#include "sounds.hpp"
#include "source_file.hpp"
#include "title.hpp"
#include "wav_writer.hpp"

namespace fs = std::filesystem;
using namespace contentgen;

namespace {

struct Options {
    fs::path content, font, out;
};

const char* const usage = "usage: korvanthe-contentgen --content DIR --font FILE --out DIR\n";

struct UsageError : ContentError {
    using ContentError::ContentError;
};

bool parse_options(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return false;
        if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
        fs::path value = argv[++i];
        if (arg == "--content")
            opt.content = value;
        else if (arg == "--font")
            opt.font = value;
        else if (arg == "--out")
            opt.out = value;
        else
            throw UsageError("unknown option " + arg);
    }
    if (opt.content.empty() || opt.font.empty() || opt.out.empty())
        throw UsageError("--content, --font and --out are all required");
    return true;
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

void make_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw ContentError(dir.string() + ": cannot create folder: " + ec.message());
}

// Outputs are first written beside their final names and renamed only once
// everything has succeeded: a mistake in any source leaves the previous
// outputs untouched, and never a truncated file that the build would take
// as up to date.
class Staging {
  public:
    fs::path stage(const fs::path& final_path) {
        fs::path part = final_path;
        part += ".part";
        files_.push_back({part, final_path});
        return part;
    }
    void commit() {
        for (const auto& [part, final_path] : files_) {
            std::error_code ec;
            fs::rename(part, final_path, ec);
            if (ec) throw ContentError(final_path.string() + ": cannot write: " + ec.message());
        }
        files_.clear();
    }
    Staging() = default;
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() {
        for (const auto& file : files_) {
            std::error_code ignored;
            fs::remove(file.first, ignored);
        }
    }

  private:
    std::vector<std::pair<fs::path, fs::path>> files_;
};

void run(const Options& opt) {
    if (!fs::is_directory(opt.content))
        throw ContentError(opt.content.string() + ": content folder not found");
    if (!fs::is_regular_file(opt.font))
        throw ContentError(opt.font.string() + ": font file not found");

    SourceFile backdrop_src = read_source_file(opt.content / "backdrop" / "backdrop.txt");
    SourceFile title_src = read_source_file(opt.content / "title" / "title.txt");
    SourceFile sounds_src = read_source_file(opt.content / "sounds" / "sounds.txt");

    Libraries libraries;
    BackdropResult backdrop = render_backdrop(backdrop_src);
    std::vector<NamedSound> sounds = render_sounds(sounds_src);

    const fs::path data = opt.out / "data", wav = opt.out / "wav";
    make_dir(data);
    make_dir(wav);
    Staging staging;

    const fs::path backdrop_file = staging.stage(data / "bg08.jpg");
    save_jpg(backdrop.picture, backdrop_file, backdrop.jpeg_quality, backdrop.seed);

    // The title sits on the backdrop as the game decodes it, JPEG losses and all.
    SurfacePtr decoded(IMG_Load(backdrop_file.string().c_str()));
    if (!decoded)
        throw ContentError(backdrop_file.string() + ": cannot read back: " + IMG_GetError());
    Image title = render_title(title_src, opt.font, from_surface(decoded.get()));
    save_png(title, staging.stage(data / "title.png"), backdrop.seed + 1);

    for (const NamedSound& s : sounds) write_wav(s.pcm, staging.stage(wav / (s.name + ".wav")));
    staging.commit();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options opt;
        if (!parse_options(argc, argv, opt)) {
            std::cout << usage;
            return 0;
        }
        run(opt);
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "korvanthe-contentgen: " << e.what() << "\n" << usage;
        return 2;
    } catch (const ContentError& e) {
        std::cerr << "korvanthe-contentgen: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "korvanthe-contentgen: unexpected failure: " << e.what() << "\n";
    }
    return 1;
}
