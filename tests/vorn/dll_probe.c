/* Loads the companion library at run time, as a program of another maker would, and writes what
 * it gets through the plain C operations, for the smoke test to compare between systems:
 *
 *   vorn_dll_probe LIBRARY COMPRESSED EXPANDED-OUT PCX PIXELS-OUT
 *
 * prints the version, expands COMPRESSED with Decompress into EXPANDED-OUT, and writes width,
 * height (4 bytes each, little-endian), the 768-byte palette and every pixel of PCX to PIXELS-OUT,
 * read through the image handle. Exit status 0 when every call succeeded. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string.h>

/* Any function, as the loader hands it out; cast to its real type before the call. */
typedef void (*AnyFn)(void);

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
static Library openLibrary(const char* path) { return LoadLibraryA(path); }
static AnyFn findSymbol(Library lib, const char* name) { return (AnyFn)GetProcAddress(lib, name); }
#else
#include <dlfcn.h>
typedef void* Library;
static Library openLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static AnyFn findSymbol(Library lib, const char* name) {
    void* address = dlsym(lib, name);
    AnyFn f;
    memcpy(&f, &address, sizeof f);
    return f;
}
#endif

typedef int32_t (*GetVersionFn)(void);
typedef int (*DecompressFn)(const char*, const char*);
typedef int32_t (*ReadPcxFn)(const char*);
typedef int (*FreePcxFn)(int32_t);
typedef int32_t (*SizeFn)(int32_t);
typedef int32_t (*PixelFn)(int32_t, int32_t, int32_t);
typedef int (*PaletteFn)(int32_t, uint8_t*);

static AnyFn need(Library lib, const char* name) {
    AnyFn f = findSymbol(lib, name);
    if (!f) {
        fprintf(stderr, "vorn_dll_probe: the library exports no %s\n", name);
        exit(1);
    }
    return f;
}

static void put32(FILE* out, int32_t v) {
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    fwrite(b, 1, 4, out);
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: vorn_dll_probe LIBRARY COMPRESSED EXPANDED-OUT PCX PIXELS-OUT\n");
        return 2;
    }
    Library lib = openLibrary(argv[1]);
    if (!lib) {
        fprintf(stderr, "vorn_dll_probe: cannot load %s\n", argv[1]);
        return 1;
    }
    GetVersionFn getVersion = (GetVersionFn)need(lib, "getVersion");
    DecompressFn decompress = (DecompressFn)need(lib, "Decompress");
    ReadPcxFn readPCX = (ReadPcxFn)need(lib, "readPCX");
    FreePcxFn freePCX = (FreePcxFn)need(lib, "freePCX");
    SizeFn width = (SizeFn)need(lib, "getPCXWidth");
    SizeFn height = (SizeFn)need(lib, "getPCXHeight");
    PixelFn pixel = (PixelFn)need(lib, "getPCXPixel");
    PaletteFn palette = (PaletteFn)need(lib, "getPCXPalette");

    printf("version %d\n", (int)getVersion());
    const int expanded = decompress(argv[2], argv[3]);
    printf("Decompress %d\n", expanded);

    const int32_t image = readPCX(argv[4]);
    if (image <= 0) {
        printf("readPCX %d\n", (int)image);
        return 1;
    }
    const int32_t w = width(image), h = height(image);
    uint8_t colours[768];
    const int paletteResult = palette(image, colours);
    FILE* out = fopen(argv[5], "wb");
    if (!out || w <= 0 || h <= 0 || paletteResult != 0) {
        fprintf(stderr, "vorn_dll_probe: cannot read the image or write %s\n", argv[5]);
        return 1;
    }
    put32(out, w);
    put32(out, h);
    fwrite(colours, 1, sizeof colours, out);
    int bad = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t p = pixel(image, x, y);
            if (p < 0 || p > 255) bad = 1;
            fputc(p & 0xFF, out);
        }
    fclose(out);
    printf("image %dx%d\n", (int)w, (int)h);
    freePCX(image);
    return expanded == 0 && !bad ? 0 : 1;
}
