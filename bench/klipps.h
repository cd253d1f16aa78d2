#pragma once
// The H.264 clips of the speed benchmarks, made once and kept in rwt-bench-klipps/ of the working
// folder (not part of the sources).
extern "C" {
#include <libavutil/frame.h>
}

#include <string>

namespace bench {

struct Klipp {
    const char* name;
    int breite, hoehe, frames;
};

// Camera-like content: a moving texture with grain, so the stream has a realistic bit rate and
// the decoder realistic work (CABAC, deblocking, B-frames).
void male(int index, AVFrame* bild);

// The clip's path, written on first use (veryfast, CRF 20, B-frames, a GOP of 50).
const std::string& klipp(const Klipp& k);

} // namespace bench
