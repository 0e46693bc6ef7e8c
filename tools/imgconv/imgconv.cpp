// imgconv: converts pictures between DDS, TGA, BMP, PCX and PNG with the image library, with
// optional processing on the way, and prints what a file holds. Any failure gives one line
// on standard error ("cannot read a.tga: unsupported pixel depth 15") and a non-zero exit.
#include "foundation/native_path.h"
#include "image/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Takes one picture from a file, changes it in memory and writes it to another file. main gathers
// the arguments and hands them to run, which checks the whole command line before it opens a
// picture. A single Image then goes through the requested steps in a fixed order, whatever order
// the options were typed in. Each step that fails ends the run with status 1 before the output is
// written; a wrong command line gives 2.
const char usage[] =
    "usage: imgconv IN OUT [--mips] [--decompress] [--normal-map] [--greyscale]\n"
    "                      [--resize WxH[:nearest|bilinear|bicubic]]\n"
    "       imgconv --info FILE\n"
    "Converts between .dds, .tga, .bmp, .pcx and .png files (chosen by extension). Steps run\n"
    "in this order: --decompress, --resize, --greyscale, --normal-map (height map to normals,\n"
    "greyscale first when needed), --mips (the full mipmap chain; only DDS files keep it).\n"
    "Block-compressed pictures are decompressed when OUT is not a DDS file or a step\n"
    "after --decompress is asked for. A grey picture passes --greyscale unchanged; grey\n"
    "with alpha goes into .tga, .bmp and .pcx files as colour with alpha.\n";

// Returns 1 so that run can pass the result straight on as the exit status. The reason is the
// library's last error, so call this directly after the step that failed.
int fail(const char* what, const char* name) {
    fprintf(stderr, "imgconv: cannot %s %s: %s\n", what, name, lastImageError());
    return 1;
}

// Points into `name` at its last dot, dot included: "a.b.tga" gives ".tga". A name without a dot
// gives "", which matches no known kind.
const char* extension(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot ? dot : "";
}

// Reads a file with every DDS level it holds; the other kinds hold one level.
bool read(Image& image, const char* name) {
    if (pathKind(name) == PATH_FOLDER) {
        fprintf(stderr, "imgconv: cannot read %s: it is a directory\n", name);
        return false;
    }
    const char* ext = extension(name);
    bool ok;
    // The comparison ignores case, so "A.DDS" is read as well.
    if (!strcasecmp(ext, ".dds"))
        ok = image.readDDS(name, true, true);
    else if (!strcasecmp(ext, ".tga"))
        ok = image.readTGA(name, true, false);
    else if (!strcasecmp(ext, ".bmp"))
        ok = image.readBMP(name, true, false);
    else if (!strcasecmp(ext, ".pcx"))
        ok = image.readPCX(name, true, false);
    else if (!strcasecmp(ext, ".png"))
        ok = image.readPNG(name, true, false);
    else {
        fprintf(stderr,
                "imgconv: cannot read %s: unknown file extension (use .dds .tga .bmp .pcx .png)\n",
                name);
        return false;
    }
    // The comma drops the 1 that fail returns, which as a bool would mean success.
    if (!ok) return fail("read", name), false;
    // Later code counts pixels over mipCount levels, so there must be at least one.
    if (image.mipCount < 1) image.mipCount = 1;
    return true;
}

// Grey-and-alpha pixels as grey only (for a height map) or as RGBA8 with the grey in red,
// green and blue (for the files that hold no LA8: TGA, BMP, PCX), every level.
bool fromGreyAlpha(Image& image, bool keepAlpha) {
    // The picture must be LA8, two bytes a pixel, which both callers check. The count spans all
    // levels: a 4x4 picture with its full chain has 16 + 4 + 1 = 21 pixels, so 42 bytes are read
    // and 84 written as RGBA8, or 21 as L8.
    size_t count = size_t(image.pixelCount(0, image.mipCount));
    int outBytes = keepAlpha ? 4 : 1;
    unsigned char* out = (unsigned char*)malloc(count * outBytes);
    if (!out) return false;
    for (size_t i = 0; i < count; i++) {
        const unsigned char* s = image.pixels + 2 * i;
        unsigned char* o = out + i * outBytes;
        if (keepAlpha) {
            o[0] = o[1] = o[2] = s[0];
            o[3] = s[1];
        } else {
            o[0] = s[0];
        }
    }
    // setPixels is given only the size of the top level, so the level count is kept aside and put
    // back afterwards; the new buffer holds the same levels.
    int levels = image.mipCount;
    image.setPixels(out, image.width, image.height, keepAlpha ? RGBA8 : L8, true, false);
    image.mipCount = levels;
    return true;
}

bool parseResize(const char* text, int& w, int& h, int& filter) {
    char name[16] = "bilinear";
    int n = 0;
    // %n stores how many characters were used and is not counted in the result, hence 2.
    // "640x480:bicubic" gives 640, 480 and n = 7, the place of the colon.
    if (sscanf(text, "%dx%d%n", &w, &h, &n) != 2) return false;
    if (text[n] == ':') {
        // Leaves room for the terminator: at most 15 characters fit into `name`.
        if (strlen(text + n + 1) >= sizeof(name)) return false;
        strcpy(name, text + n + 1);
    } else if (text[n]) {
        // Anything but a colon after the height is refused, as in "640x480px".
        return false;
    }
    // Filter names must match exactly, in lower case; an empty name after the colon is refused
    // too.
    if (!strcmp(name, "nearest"))
        filter = FilterNearest;
    else if (!strcmp(name, "bilinear"))
        filter = FilterBilinear;
    else if (!strcmp(name, "bicubic"))
        filter = FilterBicubic;
    else
        return false;
    return w > 0 && h > 0;
}

} // namespace

static int run(int argc, char** argv);

// The arguments as the system has them (on Windows, in UTF-8 from the wide command line),
// so that a file in any folder can be named.
int main(int argc, char** argv) {
    std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<char*> texts;
    // The pointers refer to the strings in `arguments`, which must stay alive and unchanged until
    // run returns.
    for (std::string& argument : arguments)
        texts.push_back(&argument[0]);
    // Ends the list with a null as argv does; the count passed to run leaves it out.
    texts.push_back(nullptr);
    return run((int)arguments.size(), texts.data());
}

static int run(int argc, char** argv) {
    // Only the first argument can select this mode; the option loop below refuses --info anywhere
    // else.
    if (argc >= 2 && !strcmp(argv[1], "--info")) {
        if (argc != 3) {
            fprintf(stderr, "imgconv: --info %s\n",
                    argc == 2 ? "needs a file name: imgconv --info FILE"
                              : "takes one file name and no options: imgconv --info FILE");
            return 2;
        }
        Image image;
        if (!read(image, argv[2])) return 1;
        printf("%s: %dx%d %s, %d level%s\n", argv[2], image.width, image.height,
               formatName(image.format), image.mipCount, image.mipCount == 1 ? "" : "s");
        return 0;
    }
    const char* in = nullptr;
    const char* out = nullptr;
    bool mips = false, decompress = false, normalMap = false, greyscale = false, resize = false;
    int newWidth = 0, newHeight = 0, filter = FilterBilinear;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!strcmp(a, "--mips"))
            mips = true;
        else if (!strcmp(a, "--decompress"))
            decompress = true;
        else if (!strcmp(a, "--normal-map"))
            normalMap = true;
        else if (!strcmp(a, "--greyscale"))
            greyscale = true;
        else if (!strcmp(a, "--resize")) {
            if (i + 1 == argc) {
                fprintf(stderr,
                        "imgconv: --resize needs a value: WxH[:nearest|bilinear|bicubic]\n");
                return 2;
            }
            resize = true;
            // Stepping i past the value keeps it from being taken for a file name. When --resize
            // is repeated, the last one counts.
            if (!parseResize(argv[++i], newWidth, newHeight, filter)) {
                fprintf(stderr,
                        "imgconv: bad size '%s' (expected WxH[:nearest|bilinear|bicubic])\n",
                        argv[i]);
                return 2;
            }
        } else if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
            fputs(usage, stdout);
            return 0;
        } else if (!strcmp(a, "--info")) {
            fprintf(stderr, "imgconv: --info comes alone, before its file: imgconv --info FILE\n");
            return 2;
        } else if (a[0] == '-' && a[1] == '-') {
            // Only two dashes mark an option here, so a name such as "-a.tga" is taken as a file.
            fprintf(stderr, "imgconv: unknown option %s (imgconv --help lists the options)\n", a);
            return 2;
        } else if (!in)
            in = a;
        else if (!out)
            out = a;
        else {
            fprintf(stderr, "imgconv: one input and one output file only; %s is a third\n", a);
            return 2;
        }
    }
    if (!in) {
        fputs(usage, stderr);
        return 2;
    }
    if (!out) {
        fprintf(stderr, "imgconv: no output file after %s: imgconv IN OUT [options]\n", in);
        return 2;
    }

    Image image;
    if (!read(image, in)) return 1;
    // A DDS file can hold blocks as they are, so DDS to DDS without options skips decompression.
    bool toDds = !strcasecmp(extension(out), ".dds");
    // Every step past decompression works on pixels, not blocks.
    if ((decompress || !toDds || resize || greyscale || normalMap || mips) &&
        !image.decompress(true))
        return fail("decompress", in);
    if (resize && !image.resize(newWidth, newHeight, filter)) return fail("resize", in);
    // A picture that is grey already (with or without alpha) passes --greyscale unchanged;
    // a height map is the grey alone.
    bool grey = image.format == L8 || image.format == LA8;
    // `grey` was set before this and stays true once LA8 has become L8, so toGreyscale is not run
    // on the result.
    if (normalMap && image.format == LA8 && !fromGreyAlpha(image, false))
        return fail("turn grey", in);
    if ((normalMap || greyscale) && !grey && !image.toGreyscale(true, true))
        return fail("turn grey", in);
    if (normalMap && !image.toNormalMap(true, false)) return fail("make a normal map of", in);
    // Mipmaps come after the other steps, so the smaller levels are made from the finished
    // picture.
    if (mips && !image.generateMipmaps()) return fail("generate mipmaps of", in);
    bool holdsGreyAlpha = toDds || !strcasecmp(extension(out), ".png");
    // This runs after the mipmaps, which is why fromGreyAlpha has to convert every level.
    if (image.format == LA8 && !holdsGreyAlpha && !fromGreyAlpha(image, true))
        return fail("convert the grey and alpha of", in);
    if (!image.save(out, true)) return fail("write", out);
    return 0;
}
