#pragma once

#include "source_file.hpp"
#include "wav_writer.hpp"

#include <string>
#include <vector>

namespace contentgen {

struct NamedSound {
    std::string name;  // file name without ".wav"
    PcmSound pcm;
};

std::vector<NamedSound> render_sounds(const SourceFile& source);

}  // namespace contentgen
