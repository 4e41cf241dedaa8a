/*
 * Declares RenderSounds, which turns a parsed source file into named PCM sounds ready to be
 * written.
 */
#pragma once

#include <string>
#include <vector>

#include "contentgen/source_file.h"
#include "contentgen/wav_writer.h"

namespace korv::contentgen {

struct NamedSound {
    std::string name;  // file name without ".wav"
    PcmSound pcm;
};

std::vector<NamedSound> RenderSounds(const SourceFile& source);

}  // namespace korv::contentgen
