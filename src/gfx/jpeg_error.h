// libjpeg reports a damaged file by calling an error handler that must not
// return. Both readers of JPEG files jump back to their own setjmp point
// instead, and keep libjpeg's warnings off the terminal.
#pragma once

#include <csetjmp>
#include <cstdio>

// After <cstdio>: jpeglib.h needs FILE and does not include it.
#include <jpeglib.h>

namespace korv {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// Makes cinfo report its errors through error: a damaged file longjmps to
// error.escape, which the caller sets with setjmp before reading.
inline void RouteJpegErrors(jpeg_decompress_struct& cinfo, JpegError& error) {
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->escape, 1);
    };
    error.manager.output_message = [](j_common_ptr) {};
}

}  // namespace korv
