#pragma once
// Builds small GIF files block by block for the control's tests: a header with a global colour
// table, the looping extension, control extensions, images filled with one colour index (their
// top-left pixel in another, to see where a crop starts) and any raw bytes.
#include <QByteArray>
#include <QColor>
#include <QRect>

#include <map>
#include <string>

namespace gif_fixture {

// Colour indexes of the fixture palette.
enum : int { kWhite = 0, kRed = 1, kGreen = 2, kBlue = 3 };

inline QColor PaletteColor(int index) {
    switch (index) {
    case kWhite: return QColor(255, 255, 255);
    case kRed: return QColor(255, 0, 0);
    case kGreen: return QColor(0, 255, 0);
    case kBlue: return QColor(0, 0, 255);
    default: return QColor(index * 8, index * 8, 200);
    }
}

class GifBuilder {
public:
    // tableBits: the global colour table holds 2^tableBits entries (2..8). Its last byte is
    // never 0, so the first control extension is not preceded by a zero byte.
    GifBuilder(int width, int height, int tableBits = 2) : tableBits_(tableBits) {
        bytes_.append("GIF89a");
        Word(width);
        Word(height);
        bytes_.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
        bytes_.append(char(kWhite));  // background colour index
        bytes_.append(char(0));
        for (int i = 0; i < (1 << tableBits); ++i) {
            const QColor c = PaletteColor(i);
            bytes_.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        }
    }

    GifBuilder& Loop(int count) {
        bytes_.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        Word(count);
        bytes_.append(char(0));
        return *this;
    }
    GifBuilder& Control(int delayCs) {
        bytes_.append("\x21\xF9\x04\x04", 4);  // disposal 1, no transparency
        Word(delayCs);
        bytes_.append(char(0)).append(char(0));
        return *this;
    }
    GifBuilder& Image(const QRect& r, int fill, int corner) {
        bytes_.append(char(0x2C));
        Word(r.x());
        Word(r.y());
        Word(r.width());
        Word(r.height());
        bytes_.append(char(0));
        std::string pixels(std::size_t(r.width()) * std::size_t(r.height()), char(fill));
        if (!pixels.empty()) pixels[0] = char(corner);
        const int minCode = tableBits_ < 2 ? 2 : tableBits_;
        bytes_.append(char(minCode));
        const QByteArray data = Lzw(pixels, minCode);
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray chunk = data.mid(i, 255);
            bytes_.append(char(chunk.size())).append(chunk);
        }
        bytes_.append(char(0));
        return *this;
    }
    GifBuilder& Frame(const QRect& r, int delayCs, int fill, int corner = kWhite) {
        return Control(delayCs).Image(r, fill, corner);
    }
    GifBuilder& Comment(const QByteArray& text) {
        bytes_.append("\x21\xFE", 2).append(char(text.size())).append(text).append(char(0));
        return *this;
    }
    GifBuilder& Raw(const QByteArray& raw) {
        bytes_.append(raw);
        return *this;
    }
    QByteArray Finish() const { return bytes_ + QByteArray(1, char(0x3B)); }

private:
    void Word(int v) { bytes_.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }

    static QByteArray Lzw(const std::string& pixels, int minCode) {
        const int clear = 1 << minCode, end = clear + 1;
        std::map<std::string, int> table;
        int next = 0, size = 0;
        auto reset = [&] {
            table.clear();
            for (int i = 0; i < clear; ++i) table[std::string(1, char(i))] = i;
            next = end + 1;
            size = minCode + 1;
        };
        QByteArray out;
        unsigned acc = 0;
        int bits = 0;
        auto put = [&](int code) {
            acc |= unsigned(code) << bits;
            bits += size;
            while (bits >= 8) {
                out.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        reset();
        put(clear);
        std::string w;
        for (char p : pixels) {
            std::string wc = w + p;
            if (table.count(wc)) {
                w = wc;
                continue;
            }
            put(table[w]);
            if (next < 4096) {
                table[wc] = next++;
                if (next > (1 << size) && size < 12) ++size;
            } else {
                put(clear);
                reset();
            }
            w = std::string(1, p);
        }
        if (!w.empty()) put(table[w]);
        put(end);
        if (bits) out.append(char(acc & 0xFF));
        return out;
    }

    int tableBits_;
    QByteArray bytes_;
};

// The three-frame fixture: a full-canvas first frame, then two smaller frames at offsets; the
// delays 10, 0 and 65,535 hundredths.
inline constexpr int kCanvasW = 64, kCanvasH = 48;
inline const QRect kRect0(0, 0, kCanvasW, kCanvasH), kRect1(30, 20, 20, 10), kRect2(5, 7, 10, 6);

inline QByteArray ThreeFrames() {
    return GifBuilder(kCanvasW, kCanvasH)
        .Frame(kRect0, 10, kRed, kBlue)
        .Frame(kRect1, 0, kGreen, kRed)
        .Frame(kRect2, 65535, kBlue, kGreen)
        .Finish();
}

}  // namespace gif_fixture
