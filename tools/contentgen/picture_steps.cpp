/*
 * Two picture steps run on PNG files. Both load their inputs through LoadRgba, which gives
 * byte-order RGBA surfaces, and read them row by row through Row. EncodeJpeg refuses any pixel
 * whose alpha is not 255, opens the output file and hands it to WriteJpeg. WriteJpeg drives
 * libjpeg with an error handler that longjmps back, so the error text can be returned instead of
 * the process ending. LayTitle alpha-blends the lettering over the backdrop rows that start at
 * kTitleBackdropRow and saves the result as an RGB24 PNG. Each failure from SDL, SDL_image,
 * libjpeg or stdio becomes a ContentError that names the file.
 */
#include "contentgen/picture_steps.h"

#include <SDL_image.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include "contentgen/sdl_handles.h"
#include "contentgen/source_file.h"

namespace korv::contentgen {
namespace {

// The picture in 8-bit RGBA, rows tightly packed, whatever its file held.
SurfacePtr LoadRgba(const std::filesystem::path& file) {
    SurfacePtr loaded(IMG_Load(file.string().c_str()));
    if (!loaded) throw ContentError(file.string() + ": cannot read: " + IMG_GetError());
    // SDL_PIXELFORMAT_RGBA32 fixes the byte order in memory as R, G, B, A on any host, which is
    // why the callers read alpha at byte x*4+3.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw ContentError(file.string() + ": cannot convert: " + SDL_GetError());
    return rgba;
}

const Uint8* Row(const SDL_Surface* s, int y) {
    // Rows are stepped by the surface's pitch, its own row stride in bytes, and not by w*4.
    return static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
}

struct JpegFailure {
    // `manager` must stay the first member: libjpeg only holds a pointer to it, and EscapeOnError
    // casts that pointer back to the whole JpegFailure.
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX] = {};
};

void EscapeOnError(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    // libjpeg requires error_exit not to return, so the message is formatted into the buffer first
    // and control then jumps back to the setjmp in WriteJpeg.
    std::longjmp(failure->escape, 1);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libjpeg leaves by longjmp on an error, so nothing that owns memory may live
// in this function's frame across it: the rows are copied into libjpeg's own
// pool, and the caller holds the file.
bool WriteJpeg(const SDL_Surface* rgba, int quality, std::FILE* file, std::string& why) {
    jpeg_compress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = EscapeOnError;
    jpeg_create_compress(&info);
    // setjmp is placed after jpeg_create_compress so that the error path always has a created
    // object to destroy. A jump from any later libjpeg call lands here with the message already
    // filled in.
    if (setjmp(failure.escape)) {
        jpeg_destroy_compress(&info);
        why = failure.message;
        return false;
    }
    // Output goes to the caller's FILE, which this function neither opens nor closes.
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(rgba->w);
    info.image_height = static_cast<JDIMENSION>(rgba->h);
    // Three components: the alpha byte of each RGBA pixel is dropped when rows are copied below.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before this call.
    jpeg_set_defaults(&info);
    // TRUE forces baseline-compatible quantisation tables, clamping table entries to 8 bits at low
    // qualities.
    jpeg_set_quality(&info, quality, TRUE);
    // Sampling factor 1 for every component means 4:4:4, with no chroma subsampling.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    // The integer slow DCT is the accurate integer path, so the output does not depend on
    // floating-point behaviour.
    info.dct_method = JDCT_ISLOW;
    // Optimal Huffman tables give a smaller file at the cost of an extra pass over the data.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    // The one-row buffer comes from libjpeg's image pool, which jpeg_destroy_compress releases on
    // both the normal path and the error path.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.image_width * 3, 1);
    for (int y = 0; y < rgba->h; ++y) {
        const Uint8* in = Row(rgba, y);
        for (int x = 0; x < rgba->w; ++x)
            for (int c = 0; c < 3; ++c) row[0][x * 3 + c] = in[x * 4 + c];
        // Each row is written as soon as it is converted, so only one row of RGB is ever held.
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

void EncodeJpeg(const std::filesystem::path& png, int quality, const std::filesystem::path& out) {
    if (quality < 1 || quality > 100)
        throw ContentError("a JPEG quality is 1 to 100, not " + std::to_string(quality));
    const SurfacePtr rgba = LoadRgba(png);
    // The scan runs in row order and reports the first uncovered pixel it meets.
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (Row(rgba.get(), y)[x * 4 + 3] != 255)
                throw ContentError(png.string() + ": a JPEG has no transparency, but pixel " +
                                   std::to_string(x) + "," + std::to_string(y) +
                                   " is not covered: give the picture a background");
    // FileCloser closes the file on every exit from here, including the throws below.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(out.string().c_str(), "wb"));
    if (!file) throw ContentError(out.string() + ": cannot write");
    std::string why;
    if (!WriteJpeg(rgba.get(), quality, file.get(), why))
        throw ContentError(out.string() + ": cannot write the JPEG: " + why);
    // fflush and ferror catch write failures that buffering would otherwise hide until the file is
    // closed.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw ContentError(out.string() + ": cannot write");
}

void LayTitle(const std::filesystem::path& lettering, const std::filesystem::path& backdrop,
              const std::filesystem::path& out) {
    const SurfacePtr top = LoadRgba(lettering), under = LoadRgba(backdrop);
    // The strip must fit inside the backdrop starting at column 0 and row kTitleBackdropRow: with
    // that row at 16, a 64-row strip needs a backdrop at least 80 rows tall.
    if (top->w > under->w || top->h + kTitleBackdropRow > under->h)
        throw ContentError(backdrop.string() + ": " + std::to_string(under->w) + "x" +
                           std::to_string(under->h) + " is too small to lie under the " +
                           std::to_string(top->w) + "x" + std::to_string(top->h) +
                           " title strip from row " + std::to_string(kTitleBackdropRow));
    SurfacePtr strip(SDL_CreateRGBSurfaceWithFormat(0, top->w, top->h, 24, SDL_PIXELFORMAT_RGB24));
    if (!strip) throw ContentError(std::string("cannot make the strip: ") + SDL_GetError());
    for (int y = 0; y < top->h; ++y) {
        const Uint8* over = Row(top.get(), y);
        // The backdrop row is offset by kTitleBackdropRow, while columns line up from 0 in both
        // images.
        const Uint8* below = Row(under.get(), y + kTitleBackdropRow);
        Uint8* to = static_cast<Uint8*>(strip->pixels) + static_cast<ptrdiff_t>(y) * strip->pitch;
        for (int x = 0; x < top->w; ++x) {
            const unsigned a = over[x * 4 + 3];
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] = static_cast<Uint8>(
                    (over[x * 4 + c] * a + below[x * 4 + c] * (255 - a) + 127) / 255);
        }
    }
    // The output is RGB24 with no alpha, so the strip is opaque everywhere.
    if (IMG_SavePNG(strip.get(), out.string().c_str()) != 0)
        throw ContentError(out.string() + ": cannot write: " + IMG_GetError());
}

}  // namespace korv::contentgen
