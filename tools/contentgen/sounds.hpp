#pragma once

#include <string>
#include <vector>

#include "source_file.hpp"
#include "wav_writer.hpp"

namespace contentgen {

struct NamedSound {
    std::string name;  // file name without ".wav"
    PcmSound pcm;
};

std::vector<NamedSound> render_sounds(const SourceFile& source);

}  // namespace contentgen
