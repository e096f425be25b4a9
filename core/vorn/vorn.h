/*
 * The companion library's plain C interface (libvorn): decompression of compressed saves and
 * scenarios, and 8-bit palette PCX images held by handle.
 *
 * Text arguments are 8-bit path strings, passed to the file system as they are (on Windows in the
 * ANSI code page, as the system's narrow calls take them).
 *
 * Handles. An image is a positive 32-bit handle owned by the library until freePCX. Every call
 * checks its handle: an unknown, freed or stale handle gives VORN_E_BAD_HANDLE, never a crash.
 * A freed handle stays refused until its slot has been reused 32767 times. At most 65535 images
 * live at once. All functions may be called from any thread; calls on images are serialised.
 *
 * Results. Functions that return a value (a handle, a size, a pixel, a colour) return it as a
 * number >= 0 on success and one of the negative VORN_E_* codes below on failure; the others
 * return VORN_OK (0) or a negative code.
 *
 * Drawing. Where the original drew on a window's device context, these functions paint into a
 * caller-given 32-bit surface (VornSurface): 4 bytes per pixel in memory order red, green, blue,
 * alpha; rows `stride` bytes apart (stride >= 4 * width). Painted pixels take their palette colour
 * and alpha 255; everything is clipped to the surface.
 *
 * Rectangles: left and top are inclusive, right and bottom exclusive, as in a Windows RECT.
 */
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define VORN_API __attribute__((dllexport))  // MinGW and clang on Windows
#else
#define VORN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- result codes ---- */
#define VORN_OK 0
#define VORN_E_BAD_HANDLE (-1) /* unknown, freed or stale image handle */
#define VORN_E_ARGUMENT (-2)   /* null pointer, size below 1 or too large, colour index outside 0..255 */
#define VORN_E_RANGE (-3)      /* pixel, row or rectangle outside the image */
#define VORN_E_NO_MEMORY (-4)  /* out of memory, or 65535 images already live */
#define VORN_E_FAILED (-5)     /* any other internal failure */

/* readPCX */
#define VORN_E_PCX_CANNOT_READ (-10) /* file missing or unreadable */
#define VORN_E_PCX_TOO_SHORT (-11)   /* shorter than the 128-byte header */
#define VORN_E_PCX_NOT_PCX (-12)     /* first byte is not 0x0A */
#define VORN_E_PCX_UNSUPPORTED (-13) /* not RLE, not 8 bits per pixel, or more than one plane */
#define VORN_E_PCX_BAD_SIZE (-14)    /* window ends before it starts, or bytes per line below the width */
/* declared size beyond what the file could hold (checked before allocating) */
#define VORN_E_PCX_TOO_LARGE (-15)
#define VORN_E_PCX_SHORT_DATA (-16) /* pixel data ends before the last row */
#define VORN_E_PCX_NO_PALETTE (-17) /* no 0x0C + 768-byte palette at the end of the file */
/* writePCX */
#define VORN_E_PCX_CANNOT_WRITE (-18) /* the file cannot be written; an existing file is left as it was */

/* Decompress */
#define VORN_E_TRUNCATED (-21)        /* the stream ends before its end code */
#define VORN_E_BAD_LITERAL_MODE (-22) /* first byte neither 0 (raw literals) nor 1 (coded literals) */
#define VORN_E_BAD_DICTIONARY (-23)   /* second byte not 4, 5 or 6 (1, 2, 4 KiB dictionary) */
/* no code matches the bits (the format's fixed code tables are complete, so streams do not produce it) */
#define VORN_E_INVALID_CODE (-24)
#define VORN_E_DISTANCE_TOO_FAR (-25) /* a match reaches back before the start of the output */
#define VORN_E_OUTPUT_TOO_LARGE (-26) /* more than 1 GiB of output */
#define VORN_E_CANNOT_READ_SOURCE (-27)
#define VORN_E_CANNOT_WRITE_TARGET (-28)

typedef struct VornSurface {
    uint8_t* pixels; /* first byte of the top row */
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes from one row to the next */
} VornSurface;

typedef struct VornRect {
    int32_t left, top, right, bottom;
} VornRect;

/* Decompresses a PKWARE DCL "implode" file (compressed save or scenario) into target, written through
   a temporary file beside it. VORN_OK, or a decompression code above; on failure target is not touched. */
VORN_API int Decompress(const char* source, const char* target);

/* 1 or more: the interface version (this one is 1). */
VORN_API int32_t getVersion(void);

/* Loads an image; a handle, or a readPCX code. */
VORN_API int32_t readPCX(const char* path);
VORN_API int freePCX(int32_t image);

VORN_API int32_t getPCXWidth(int32_t image);
VORN_API int32_t getPCXHeight(int32_t image);
/* The image gets `rows` rows (1..65535): rows kept stay as they were, new rows at the bottom take
   palette index 0. */
VORN_API int setPCXHeight(int32_t image, int32_t rows);

/* Copies one row, or `count` rows from `source` on to `target` on; overlapping ranges work as if
   copied through a buffer. count 0 does nothing. VORN_E_RANGE when a range leaves the image. */
VORN_API int copyPCXrow(int32_t image, int32_t source, int32_t target);
VORN_API int copyPCXrows(int32_t image, int32_t source, int32_t target, int32_t count);

/* Palette index 0..255 of a pixel. */
VORN_API int32_t getPCXPixel(int32_t image, int32_t x, int32_t y);
VORN_API int setPCXPixel(int32_t image, int32_t x, int32_t y, int32_t index);
/* The colour of a palette entry as red + 256 * green + 65536 * blue. */
VORN_API int32_t getPCXColor(int32_t image, int32_t index);
/* Copies the palette out: 768 bytes, red, green, blue for entries 0..255. */
VORN_API int getPCXPalette(int32_t image, uint8_t* palette);

/* A new image of width x height (1..65535 each, at most 2^28 pixels).
   palette: 768 bytes (red, green, blue for entries 0..255), or NULL for a grey ramp (entry i = i,i,i).
   fill: the palette index (0..255) every pixel starts with. */
VORN_API int32_t newPCXImage(int32_t width, int32_t height, const uint8_t* palette, int32_t fill);

/* Filled rectangle, and its one-pixel frame along the inside (rows top and bottom-1, columns left and
   right-1). Clipped to the image; an empty rectangle draws nothing and is not an error. */
VORN_API int pcxFillRect(int32_t image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t index);
VORN_API int pcxDrawRect(int32_t image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t index);

/* Writes the image as a PCX file (version 5, RLE, even bytes per line, palette block at the end)
   through a temporary file beside path. bytesWritten may be NULL; its value on entry is ignored
   (callers pass -1); on return it holds the file's size in bytes, or -1 when nothing was written. */
VORN_API int writePCX(const char* path, int32_t image, int32_t* bytesWritten);

/* Paints the whole image with its top left corner at (x, y).
   flag bit 0 set: pixels of palette index 255 (the game's transparent magenta) are left untouched;
   clear: every pixel is painted. */
VORN_API int drawPCX(int32_t image, VornSurface* surface, int32_t x, int32_t y, int32_t flag);

/* Paints the image part at (srcX, srcY) of srcWidth x srcHeight, scaled to the nearest pixel, onto
   destWidth x destHeight at (destX, destY); every pixel painted. The source part must lie inside the
   image (VORN_E_RANGE); a negative size is VORN_E_ARGUMENT; a zero size paints nothing. */
VORN_API int drawPCXPart(int32_t image, VornSurface* surface, int32_t destX, int32_t destY, int32_t destWidth,
                         int32_t destHeight, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight);

/* Finds the part of the cell (x, y, width x height, clipped to the image) that holds the picture: the
   smallest rectangle, in image coordinates, around every pixel that is not background.
   flag 0: indexes above `index` are background (253: the game's green 254 and magenta 255);
   flag non-zero: only `index` itself is background.
   A cell of background only gives an empty rectangle at the cell's (clipped) top left corner and
   VORN_OK; a cell entirely outside the image, or of a negative size, is VORN_E_RANGE. */
VORN_API int getUsedPCXPart(VornRect* used, int32_t image, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t index, int32_t flag);

#ifdef __cplusplus
}
#endif
