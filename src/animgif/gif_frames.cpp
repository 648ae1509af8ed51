#include "animgif/gif_frames.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace animgif {

namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kControlLabel = 0xF9;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;

// Every frame is decoded to the whole logical screen: a few bytes of file can declare a screen
// whose frames take gigabytes and seconds to fill. An animation of this control is far smaller.
constexpr unsigned kMaxSide = 4096;
constexpr qint64 kMaxScreenPixels = 4 << 20;

bool SaneSize(unsigned width, unsigned height) {
    return width <= kMaxSide && height <= kMaxSide && qint64(width) * height <= kMaxScreenPixels;
}

// One frame's blocks as they stand in the file: [gceStart, gceEnd) and [imageStart, imageEnd).
struct FrameBlocks {
    qsizetype gceStart = 0, gceEnd = 0, imageStart = 0, imageEnd = 0;
    QRect rect;
    int delayMs = 0;
};

class Walker {
public:
    explicit Walker(const QByteArray& bytes) : b_(bytes) {}

    unsigned At(qsizetype i) const { return static_cast<unsigned char>(b_[i]); }
    unsigned Word(qsizetype i) const { return At(i) | (At(i + 1) << 8); }
    bool Has(qsizetype pos, qsizetype count) const { return pos >= 0 && count <= b_.size() - pos; }

    // Skips a chain of data sub-blocks ending with a zero-length one.
    bool SkipSubBlocks(qsizetype& pos) const {
        for (;;) {
            if (!Has(pos, 1)) return false;
            const qsizetype n = At(pos++);
            if (n == 0) return true;
            if (!Has(pos, n)) return false;
            pos += n;
        }
    }

private:
    const QByteArray& b_;
};

}  // namespace

std::optional<GifFrames> ReadGifFrames(const QByteArray& bytes) {
    const Walker w(bytes);
    // Signature and version (6 bytes), logical screen descriptor (7), global colour table.
    if (!w.Has(0, 13) || !bytes.startsWith("GIF") || bytes.size() > kMaxFileBytes) return std::nullopt;
    if (!SaneSize(w.Word(6), w.Word(8))) return std::nullopt;
    const qint64 screenPixels = qint64(w.Word(6)) * w.Word(8);
    qint64 decodedPixels = 0;
    qsizetype pos = 13;
    const unsigned screenFlags = w.At(10);
    if (screenFlags & 0x80) pos += 3 << ((screenFlags & 7) + 1);
    if (!w.Has(pos, 0)) return std::nullopt;
    const qsizetype headerEnd = pos;

    std::vector<FrameBlocks> blocks;
    qsizetype firstControl = -1;
    std::optional<FrameBlocks> pending;  // a control extension waiting for its image
    for (;;) {
        if (!w.Has(pos, 1)) return std::nullopt;
        const unsigned introducer = w.At(pos);
        if (introducer == kTrailer) break;
        const qsizetype start = pos;
        if (introducer == kExtension) {
            if (!w.Has(pos, 2)) return std::nullopt;
            const unsigned label = w.At(pos + 1);
            pos += 2;
            if (label == kControlLabel) {
                // Block size 4: packed fields, delay (2 bytes), transparent index.
                if (!w.Has(pos, 5) || w.At(pos) < 4 || pending) return std::nullopt;
                FrameBlocks frame;
                frame.delayMs = static_cast<int>(w.Word(pos + 2)) * 10;
                if (!w.SkipSubBlocks(pos)) return std::nullopt;
                frame.gceStart = start;
                frame.gceEnd = pos;
                pending = frame;
                if (firstControl < 0) firstControl = start;
            } else if (!w.SkipSubBlocks(pos)) {
                return std::nullopt;
            }
        } else if (introducer == kImage) {
            if (!w.Has(pos, 10)) return std::nullopt;
            const QRect rect(static_cast<int>(w.Word(pos + 1)), static_cast<int>(w.Word(pos + 3)),
                             static_cast<int>(w.Word(pos + 5)), static_cast<int>(w.Word(pos + 7)));
            if (!SaneSize(w.Word(pos + 5), w.Word(pos + 7))) return std::nullopt;
            const unsigned imageFlags = w.At(pos + 9);
            pos += 10;
            if (imageFlags & 0x80) pos += 3 << ((imageFlags & 7) + 1);
            // The LZW minimum code size, then the image data.
            if (!w.Has(pos, 1)) return std::nullopt;
            ++pos;
            if (!w.SkipSubBlocks(pos)) return std::nullopt;
            if (pending) {
                // The decoder fills the whole screen for every frame: the work and the memory
                // of the load follow these sums, so they are held before anything is decoded.
                decodedPixels += std::max(screenPixels, qint64(rect.width()) * rect.height());
                if (int(blocks.size()) >= kMaxFrames || decodedPixels > kMaxDecodedPixels)
                    return std::nullopt;
                pending->imageStart = start;
                pending->imageEnd = pos;
                pending->rect = rect;
                blocks.push_back(*pending);
                pending.reset();
            }
        } else {
            return std::nullopt;
        }
    }
    if (pending || blocks.empty()) return std::nullopt;

    GifFrames result;
    // The loop count stands at these two bytes when the global colour table has 32 entries
    // and the looping extension follows it directly; read only when the bytes before the first
    // control extension reach that far.
    if (firstControl + 1 >= 127) result.repeatTimes = static_cast<int>(w.Word(125));

    const QByteArray header = bytes.left(headerEnd);
    QByteArray one;
    for (const FrameBlocks& f : blocks) {
        one.clear();
        one.reserve(header.size() + (f.gceEnd - f.gceStart) + (f.imageEnd - f.imageStart) + 1);
        one.append(header);
        one.append(bytes.constData() + f.gceStart, f.gceEnd - f.gceStart);
        one.append(bytes.constData() + f.imageStart, f.imageEnd - f.imageStart);
        one.append(static_cast<char>(kTrailer));
        QBuffer buffer(&one);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        QImage decoded;
        if (!reader.read(&decoded)) return std::nullopt;
        // Qt decodes a one-frame GIF to the whole logical screen, the rest filled with the
        // background colour: keep the frame's own rectangle, as far as it lies on the screen
        // (a copy reaching beyond would allocate and fill the whole rectangle).
        result.frames.push_back({f.rect, f.delayMs, decoded.copy(f.rect & decoded.rect())});
    }
    return result;
}

}  // namespace animgif
