#pragma once
// The recorder with its file writes going through the given function instead of write(2), and a
// buffer of bufferBytes between the sound and the disk: a test stands in a slow, stalled or
// failing disk with it.
#include "platform/audio/audio.h"
#include "platform/audio/capture_writer.h"

namespace audio {

std::unique_ptr<AudioRecord> CreateRecorder(WriteFunction write,
                                            size_t bufferBytes = CaptureWriter::kDefaultCapacity);

}  // namespace audio
