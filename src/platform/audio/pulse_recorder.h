#pragma once
// The recorder with its file writes going through the given function instead of write(2): a
// test stands in a slow or failing disk with it.
#include "platform/audio/audio.h"
#include "platform/audio/capture_writer.h"

namespace audio {

std::unique_ptr<AudioRecord> CreateRecorder(WriteFunction write);

}  // namespace audio
