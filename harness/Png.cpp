/*
 * Converts between PNG bytes and TRgbImage by way of libpng. Decoding and encoding follow one
 * pattern: create the libpng structs with a TErrorState attached, run the libpng calls inside step
 * functions through Guarded, destroy the structs, and only then turn a recorded message into an
 * exception. Decoding takes two guarded passes, because the row buffer can be sized only once the
 * header has been read. The step functions reach their inputs and results through a TDecoding or
 * TEncoding that lives in the caller's frame.
 */
#include "harness/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// libpng leaves a failing call through longjmp. The functions it may leave that way hold no
// objects with destructors: everything they fill is owned by their callers.
struct TErrorState {
  // A plain array needs no destructor, so the jump cannot leak it. A longer message is cut to 255
  // characters.
  char Message[256] = "";
};

// libpng requires its error handler not to return. The text is copied before the jump, since the
// message may sit in a stack frame that the jump discards. The value 1 is what setjmp then returns
// in Guarded.
[[noreturn]] void Fail(png_structp Png, png_const_charp Message) {
  auto* state = static_cast<TErrorState*>(png_get_error_ptr(Png));
  std::snprintf(state->Message, sizeof state->Message, "%s", Message);
  png_longjmp(Png, 1);
}

// Warnings are dropped here; with no handler given, libpng would print them to stderr.
void Ignore(png_structp, png_const_charp) {}

struct TReader {
  std::string_view Bytes;
  std::size_t Offset = 0;
};

// Offset never passes Bytes.size(), so the subtraction cannot wrap. With 100 bytes and Offset 90,
// a request for 12 finds 10 left and fails before anything is copied.
void Read(png_structp Png, png_bytep Out, png_size_t Count) {
  auto* reader = static_cast<TReader*>(png_get_io_ptr(Png));
  if (reader->Bytes.size() - reader->Offset < Count) png_error(Png, "the data ends early");
  std::copy_n(reader->Bytes.data() + reader->Offset, Count, reinterpret_cast<char*>(Out));
  reader->Offset += Count;
}

void Write(png_structp Png, png_bytep Data, png_size_t Count) {
  static_cast<std::string*>(png_get_io_ptr(Png))
      ->append(reinterpret_cast<const char*>(Data), Count);
}

// There is nothing to flush in a string, but the function must exist: given null, libpng installs
// its own flush, which takes the io pointer for a FILE.
void Flush(png_structp) {}

// Runs Steps under libpng's error jump; false when libpng gave up. Neither this nor Steps
// holds anything with a destructor the jump could skip.
bool Guarded(png_structp Png, void (*Steps)(png_structp, void*), void* State) {
  // The jump is valid only while the frame that called setjmp is alive, so Steps has to run from
  // inside this function. Each pass sets the jump point anew.
  if (setjmp(png_jmpbuf(Png))) return false;
  Steps(Png, State);
  return true;
}

// ReadHeader fills RowBytes and the size of Image. DecodePng then sets Rows, which ReadRows needs.
struct TDecoding {
  png_infop Info;
  TRgbImage* Image;
  std::size_t RowBytes;
  png_bytepp Rows;
};

// Reads the header and sets the transforms that turn any layout into 8-bit RGB.
void ReadHeader(png_structp Png, void* State) {
  auto* d = static_cast<TDecoding*>(State);
  png_read_info(Png, d->Info);
  const png_byte colorType = png_get_color_type(Png, d->Info);
  // Keeps the high byte of a 16-bit channel, so 0x107F becomes 0x10. All the transforms must be
  // requested before png_read_update_info.
  png_set_strip_16(Png);
  png_set_packing(Png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    // Scales the short grey depths to the full range: a 1-bit sample of 1 becomes 255, not 1.
    png_set_expand_gray_1_2_4_to_8(Png);
    png_set_gray_to_rgb(Png);
  }
  // Alpha, from a channel or from a transparency chunk, is dropped rather than composed.
  png_set_strip_alpha(Png);
  png_set_interlace_handling(Png);
  // From here on the info describes the converted rows, so the channels, depth and row bytes below
  // are those of the output.
  png_read_update_info(Png, d->Info);
  // DecodePng steps through the rows three bytes a pixel, so another layout would give wrong
  // colours or run past a row.
  if (png_get_channels(Png, d->Info) != 3 || png_get_bit_depth(Png, d->Info) != 8)
    png_error(Png, "unexpected layout after conversion");
  d->Image->Width = static_cast<int>(png_get_image_width(Png, d->Info));
  d->Image->Height = static_cast<int>(png_get_image_height(Png, d->Info));
  d->RowBytes = png_get_rowbytes(Png, d->Info);
}

void ReadRows(png_structp Png, void* State) {
  png_read_image(Png, static_cast<TDecoding*>(State)->Rows);
  // Reads on to the closing chunk, so a file cut off after its pixel data still fails.
  png_read_end(Png, nullptr);
}

struct TEncoding {
  png_infop Info;
  const TRgbImage* Image;
  png_bytep Row;
};

void WriteAll(png_structp Png, void* State) {
  const auto* e = static_cast<TEncoding*>(State);
  const TRgbImage& image = *e->Image;
  png_set_IHDR(Png, e->Info, static_cast<png_uint_32>(image.Width),
               static_cast<png_uint_32>(image.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, e->Info);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      // The top byte is red: 0x102030 is written as 0x10, 0x20, 0x30. One row buffer serves the
      // whole image, as libpng is done with it when png_write_row returns.
      const std::uint32_t p = image.At(x, y);
      png_bytep out = e->Row + 3 * x;
      out[0] = static_cast<png_byte>(p >> 16);
      out[1] = static_cast<png_byte>(p >> 8);
      out[2] = static_cast<png_byte>(p);
    }
    png_write_row(Png, e->Row);
  }
  png_write_end(Png, nullptr);
}

}  // namespace

TRgbImage DecodePng(std::string_view Bytes) {
  // The length is tested first because the comparison reads eight bytes. They are not consumed:
  // the reader starts at offset 0 and libpng sees the signature again.
  if (Bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(Bytes.data()), 0, 8) != 0)
    throw std::runtime_error("PNG: not a PNG file");
  // libpng keeps pointers to these two, so they must outlive png.
  TErrorState error;
  TReader reader{Bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, Fail, Ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::runtime_error("PNG: out of memory");
  }
  png_set_read_fn(png, &reader, Read);

  TRgbImage image;
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
  TDecoding decoding{info, &image, 0, nullptr};
  bool ok = Guarded(png, ReadHeader, &decoding);
  if (ok) {
    // One block holds all the rows, and rows points into it. At width 3 RowBytes is 9, so row 1
    // starts at byte 9.
    data.resize(decoding.RowBytes * static_cast<std::size_t>(image.Height));
    rows.resize(static_cast<std::size_t>(image.Height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = data.data() + y * decoding.RowBytes;
    decoding.Rows = rows.data();
    ok = Guarded(png, ReadRows, &decoding);
  }
  // Comes before the throw so that success and failure both free the structs. The message survives
  // because it is held in error.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error(std::string("PNG: ") + error.Message);

  image.Pixels.resize(static_cast<std::size_t>(image.Width) *
                      static_cast<std::size_t>(image.Height));
  std::size_t i = 0;
  for (png_bytep row : rows)
    for (int x = 0; x < image.Width; ++x, ++i) {
      const png_bytep p = row + 3 * x;
      image.Pixels[i] =
          static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
  return image;
}

std::string EncodePng(const TRgbImage& Image) {
  // WriteAll reads through At, which checks no bounds, so the count must match exactly: a 4 x 4
  // image with 15 pixels is refused.
  if (Image.Width <= 0 || Image.Height <= 0 ||
      Image.Pixels.size() !=
          static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height))
    throw std::runtime_error("PNG: the pixels do not fill the image");
  TErrorState error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, Fail, Ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("PNG: out of memory");
  }
  std::string out;
  std::vector<png_byte> row(static_cast<std::size_t>(Image.Width) * 3);
  png_set_write_fn(png, &out, Write, Flush);
  TEncoding encoding{info, &Image, row.data()};
  const bool ok = Guarded(png, WriteAll, &encoding);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error(std::string("PNG: ") + error.Message);
  return out;
}

void WritePng(const std::string& Path, const TRgbImage& Image) {
  // Encoding comes before the file is opened, so an image that is refused leaves an existing file
  // as it was.
  const std::string bytes = EncodePng(Image);
  std::ofstream file(Path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in a failed state, which this one test reports. The
  // destructor would flush too, but silently.
  if (!file.flush()) throw std::runtime_error("PNG: cannot write " + Path);
}
