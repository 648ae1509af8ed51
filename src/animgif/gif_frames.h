#pragma once
// Splits an animated GIF into its frames by walking the file's block structure (every length
// checked against the bytes that exist) and decodes each frame on its own: a one-frame GIF is
// built in memory from the file's header, that frame's blocks and the trailer, and Qt's GIF
// reader decodes it. Nothing is written to disk.
#include <QByteArray>
#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

namespace animgif {

// Bounds on a whole animation, so that any file is loaded or refused within a second and a
// modest amount of memory. Each frame is decoded to the whole logical screen, so the pixels
// decoded are the frames times the screen (or the frame, when larger): two screens of the
// largest size allowed, or a thousand frames, are far more than an animation of this control
// needs (compress.gif: 12 frames of 160 x 64).
inline constexpr int kMaxFrames = 1000;
inline constexpr qint64 kMaxDecodedPixels = qint64(8) << 20;
// A file holding that much needs far fewer bytes; a longer one is not read at all.
inline constexpr qint64 kMaxFileBytes = qint64(32) << 20;

struct GifFrame {
    QRect rect;        // the image descriptor's left, top, width and height
    int delayMs = 0;   // the control extension's delay (hundredths of a second) × 10
    QImage picture;    // the decoded frame cut to rect (the part of rect on the logical screen)
};

struct GifFrames {
    int repeatTimes = 0;
    std::vector<GifFrame> frames;
};

// The frames of a GIF file's bytes, in file order; a frame is a graphic control extension and
// the image that follows it (an image without one is no frame). Nothing when the bytes are no
// complete GIF (no "GIF" signature, cut short before the trailer, an unknown block, a control
// extension without an image, no frame at all), a screen or frame larger than 4096 pixels a side
// or 4 megapixels, more than kMaxFrames frames or kMaxDecodedPixels decoded pixels in all, more
// than kMaxFileBytes (all refused before anything is decoded), or a frame cannot be decoded.
std::optional<GifFrames> ReadGifFrames(const QByteArray& bytes);

}  // namespace animgif
