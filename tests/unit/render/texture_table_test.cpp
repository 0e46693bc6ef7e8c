// Textures and render targets on the recording GL: what each creation uploads and sets, the
// table's free-slot reuse, and the formats that are refused.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Calls = std::vector<std::string>;

// The whole call string has to match, arguments included, but neither its position nor how often
// it occurs is checked.
bool contains(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A call shorter than the prefix simply doesn't match, because compare() clamps the length it is
// given. The match has no word boundary, so callers that care end the prefix with a bracket or
// comma: "GL_RGB8," can't match a longer name such as "GL_RGB8_X".
int countPrefix(const Calls& calls, const std::string& prefix) {
    return (int)std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    });
}

// Each row lists the four sampler parameters expected for one flag word. The 0x700 row sets one
// bit more than the 0x300 row and expects the same result, so that extra bit must not disturb
// wrapping or filtering.
TEST(Textures, FlagsChooseWrappingAndFilters) {
    struct Case {
        unsigned flags;
        bool mipmaps;
        const char* wrapS;
        const char* wrapT;
        const char* mag;
        const char* min;
    } cases[] = {
        {0, false, "GL_REPEAT", "GL_REPEAT", "GL_LINEAR", "GL_LINEAR"},
        {0x300, false, "GL_CLAMP_TO_EDGE", "GL_CLAMP_TO_EDGE", "GL_LINEAR", "GL_LINEAR"},
        {TEXFLAG_CLAMP_T, false, "GL_REPEAT", "GL_CLAMP_TO_EDGE", "GL_LINEAR", "GL_LINEAR"},
        {TEXFLAG_NEAREST, false, "GL_REPEAT", "GL_REPEAT", "GL_NEAREST", "GL_NEAREST"},
        // A mip chain is minified with GL_LINEAR_MIPMAP_LINEAR, whatever the nearest flag says.
        {TEXFLAG_NEAREST, true, "GL_REPEAT", "GL_REPEAT", "GL_NEAREST", "GL_LINEAR_MIPMAP_LINEAR"},
        {0x700, false, "GL_CLAMP_TO_EDGE", "GL_CLAMP_TO_EDGE", "GL_LINEAR", "GL_LINEAR"},
    };
    for (const Case& c : cases) {
        // Every row gets its own device, so the texture takes handle 0 and the calls searched
        // below can only come from this row.
        GLRenderDevice* device = makeRecordingDevice(1);
        TextureHandle id = device->newTexture(makeImage(4, 4, RGBA8, c.mipmaps), c.flags);
        ASSERT_EQ(id, 0);
        // A reference to the live log, not a copy, so it has to be read before anything else calls
        // GL.
        const Calls& calls = recordingGL().calls;
        EXPECT_TRUE(
            contains(calls, std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ") +
                                c.wrapS + ")"));
        EXPECT_TRUE(
            contains(calls, std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ") +
                                c.wrapT + ")"));
        EXPECT_TRUE(
            contains(calls, std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ") +
                                c.mag + ")"));
        EXPECT_TRUE(
            contains(calls, std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ") +
                                c.min + ")"))
            << "flags " << c.flags;
        EXPECT_EQ(device->textures.items[0].mipmapped, c.mipmaps);
        device->releaseAll();
        // The second release runs on a table that has already been emptied, so releasing has to
        // tolerate being repeated.
        device->releaseAll();
        delete device;
    }
}

TEST(Textures, UploadsEveryLevelWithTheFormatsOfTheTable) {
    GLRenderDevice* device = makeRecordingDevice(1);
    device->newTexture(makeImage(4, 2, L8, true), 0);
    // A 4x2 chain has three levels: 4x2, 2x1 and 1x1. The shorter side stays at 1 instead of
    // reaching 0, which is why level 2 below is 1x1.
    EXPECT_EQ(countPrefix(recordingGL().calls, "glTexImage2D"), 3);
    EXPECT_TRUE(contains(recordingGL().calls, "glTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY8, 4, 2, "
                                              "0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data)"));
    EXPECT_TRUE(contains(recordingGL().calls, "glTexImage2D(GL_TEXTURE_2D, 2, GL_INTENSITY8, 1, 1, "
                                              "0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data)"));
    device->releaseAll();
    delete device;
}

TEST(Textures, CompressedBlocksGoUpUnchangedOrDecompressed) {
    // With S3TC: one compressed upload per level, the blocks' byte counts.
    GLRenderDevice* device = makeRecordingDevice(1);
    device->newTexture(makeImage(8, 8, DXT5, true), 0);
    Calls withS3tc = recordingGL().calls;
    // 8x8 halves to 4x4, 2x2 and 1x1, so there are four levels. DXT5 stores 16 bytes for each 4x4
    // block: level 0 has 2 x 2 blocks, or 64 bytes, while the 1x1 level still takes one whole
    // block of 16.
    EXPECT_EQ(countPrefix(withS3tc, "glCompressedTexImage2DARB"), 4);
    EXPECT_TRUE(contains(
        withS3tc,
        "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5, 8, 8, 0, 64)"));
    EXPECT_TRUE(contains(
        withS3tc,
        "glCompressedTexImage2DARB(GL_TEXTURE_2D, 3, GL_COMPRESSED_RGBA_S3TC_DXT5, 1, 1, 0, 16)"));
    EXPECT_EQ(device->textures.items[0].format, DXT5);
    device->releaseAll();
    delete device;

    // Without it: decompressed to RGBA8, still every level.
    device = makeRecordingDevice(1, "GL_ARB_texture_compression");
    device->newTexture(makeImage(8, 8, DXT5, true), 0);
    // The prefix counted next starts with "glTexImage2D", which the compressed call's name does
    // not, so the two counts never overlap.
    EXPECT_EQ(countPrefix(recordingGL().calls, "glCompressedTexImage2DARB"), 0);
    EXPECT_EQ(countPrefix(recordingGL().calls, "glTexImage2D(GL_TEXTURE_2D"), 4);
    EXPECT_TRUE(contains(
        recordingGL().calls,
        "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, data)"));
    // The record keeps the format that was uploaded, not the one the image arrived in; in the S3TC
    // case above it stayed DXT5.
    EXPECT_EQ(device->textures.items[0].format, RGBA8);
    device->releaseAll();
    delete device;
}

// Each row pins down the internal format of level 0 and the srgb mark in the record. The two have
// to agree: the mark is set only where an sRGB format was really uploaded, not wherever the flag
// was passed.
TEST(Textures, TheSrgbFlagUploadsTheSrgbFormWhereThereIsOne) {
    // A named string rather than a temporary, because the loop passes its c_str() to the device
    // maker on each pass.
    const std::string srgb = std::string(typicalExtensions()) + " GL_EXT_texture_sRGB";
    const struct {
        PixelFormat format;
        unsigned flags;
        bool driverHasSrgb;
        const char* upload; // the start of the call, up to the internal format
        bool decoded;
    } cases[] = {
        {RGB8, TEXFLAG_SRGB, true, "glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8,", true},
        {RGBA8, TEXFLAG_SRGB, true, "glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8,", true},
        {LA8, TEXFLAG_SRGB, true, "glTexImage2D(GL_TEXTURE_2D, 0, GL_SLUMINANCE8_ALPHA8,", true},
        {DXT1, TEXFLAG_SRGB, true,
         "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_SRGB_S3TC_DXT1,", true},
        {DXT5, TEXFLAG_SRGB, true,
         "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5,", true},
        // Intensity has no sRGB form; a driver without sRGB textures, or no flag: as stored.
        {L8, TEXFLAG_SRGB, true, "glTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY8,", false},
        {RGB8, TEXFLAG_SRGB, false, "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8,", false},
        {DXT1, TEXFLAG_SRGB, false,
         "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1,", false},
        {RGB8, 0, true, "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8,", false},
    };
    for (const auto& c : cases) {
        GLRenderDevice* device =
            makeRecordingDevice(1, c.driverHasSrgb ? srgb.c_str() : typicalExtensions());
        TextureHandle id = device->newTexture(makeImage(8, 8, c.format), c.flags);
        ASSERT_EQ(id, 0) << formatName(c.format);
        // The comma at the end of each prefix matters: "GL_SRGB8," must not count an upload as
        // GL_SRGB8_ALPHA8. The size and transfer format after it are left unchecked here.
        EXPECT_EQ(countPrefix(recordingGL().calls, c.upload), 1)
            << c.upload << "\n"
            << ::testing::PrintToString(recordingGL().calls);
        EXPECT_EQ(c.decoded, device->textures.items[id].srgb) << formatName(c.format);
        device->releaseAll();
        delete device;
    }
}

// A refusal has to leave no trace but its error: the result is -1, one message names the format,
// and the table's count stays at 0.
TEST(Textures, FormatsWithoutAWorkingUploadAreRefused) {
    const PixelFormat refused[] = {FormatNone, LA16, RGB565, RGBA16, L16F, RGBA32F, OneChannel24};
    for (PixelFormat format : refused) {
        GLRenderDevice* device = makeRecordingDevice(1);
        EXPECT_EQ(device->newTexture(makeImage(2, 2, format), 0), -1) << formatName(format);
        // The format is turned down before a GL name is generated, so there is nothing to delete
        // afterwards.
        EXPECT_EQ(countPrefix(recordingGL().calls, "glGenTextures"), 0);
        // ASSERT rather than EXPECT, since the next check reads element 0. The count of exactly
        // one also needs each pass to start with an empty error list.
        ASSERT_EQ(collectedErrors().size(), 1u);
        EXPECT_EQ(collectedErrors()[0],
                  std::string("Can't make a texture of pixel format ") + formatName(format));
        EXPECT_EQ(device->textures.count, 0u);
        device->releaseAll();
        delete device;
    }
}

// Textures with a mip chain get the device's maximum; those without one (render targets
// included) keep the plain filter, which a software renderer was seen to hang on.
TEST(Textures, AnisotropyOnlyForTexturesWithMipmaps) {
    const char* setting = "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 8)";
    GLRenderDevice* device = makeRecordingDevice(1, "GL_EXT_texture_filter_anisotropic");
    device->newTexture(makeImage(4, 4, RGB8, true), 0);
    EXPECT_TRUE(contains(recordingGL().calls, setting));
    // Drops the calls of the mipmapped texture, so that the loop below sees only the plain texture
    // and the render target.
    recordingGL().calls.clear();
    device->newTexture(makeImage(4, 4, RGB8, false), 0);
    device->newRenderTarget(8, 8, RGBA8, false, false);
    // Searches for the parameter's name alone, so setting it to any value fails, even to 1.
    for (const std::string& call : recordingGL().calls)
        EXPECT_EQ(call.find("GL_TEXTURE_MAX_ANISOTROPY"), std::string::npos) << call;
    device->releaseAll();
    delete device;
}

// Both renderer strings contain "LLVM", so that word can't be what marks a software renderer. The
// driver reports 16 in both cases; the first device has to ignore it and use 1.
TEST(Textures, NoAnisotropyOnTheSoftwareRasteriser) {
    installRecordingGL("GL_EXT_texture_filter_anisotropic");
    // The renderer name and the limit have to be in place before the device is constructed,
    // because maxAnisotropy is checked straight after the constructor.
    recordingGL().renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    recordingGL().integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    GLRenderDevice device(nullptr, nullptr);
    EXPECT_EQ(device.maxAnisotropy, 1);
    recordingGL().renderer = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)";
    GLRenderDevice hardware(nullptr, nullptr);
    EXPECT_EQ(hardware.maxAnisotropy, 16);
}

// Uploading a texture means binding it, which changes the GL binding behind the device's record of
// what is bound. If creation left the new texture bound, a later request for the first one could
// be skipped as redundant and drawing would sample the wrong image.
TEST(Textures, CreationDoesNotLeaveTheCacheWrong) {
    GLRenderDevice* device = makeRecordingDevice(1);
    TextureHandle first = device->newTexture(makeImage(2, 2, RGB8), 0);
    device->setTexture(first);
    device->apply();
    device->newTexture(makeImage(2, 2, RGB8), 0);
    // The first texture is bound again, so the next request of it may be skipped.
    EXPECT_EQ(recordingGL().calls.back(), "glBindTexture(GL_TEXTURE_2D, 1)");
    device->releaseAll();
    delete device;
}

// Handles are indices into the table. Five creations fill slots 0 to 4, deleting 2 leaves a hole
// that the next creation takes, and with no hole left the one after that extends the table to slot
// 5.
TEST(Textures, FreedSlotsAreReused) {
    GLRenderDevice* device = makeRecordingDevice(1);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(device->newTexture(makeImage(1, 1, RGBA8), 0), i);
    device->deleteTexture(2);
    EXPECT_EQ(device->textureRecord(2), nullptr);
    device->deleteTexture(2); // a free entry: nothing
    // 77 lies past the end of the table, so the handle's range has to be checked before the entry
    // is touched.
    device->deleteTexture(77);
    EXPECT_EQ(device->newTexture(makeImage(1, 1, RGBA8), 0), 2);
    EXPECT_EQ(device->newTexture(makeImage(1, 1, RGBA8), 0), 5);
    device->releaseAll();
    // Any entry the table still counts after a release must hold GL name 0, so that the second
    // release below finds no name to delete twice.
    for (unsigned i = 0; i < device->textures.count; i++)
        EXPECT_EQ(device->textures.items[i].glTexture, 0u);
    device->releaseAll();
    delete device;
}

// A failed load behaves like a refused format: the caller gets -1 and exactly one error line is
// collected, with the path in quotes as it was passed.
TEST(Textures, AFileThatCannotBeReadGivesTheErrorLine) {
    GLRenderDevice* device = makeRecordingDevice(1);
    EXPECT_EQ(device->loadTexture("no/such/file.dds", 0), -1);
    ASSERT_EQ(collectedErrors().size(), 1u);
    EXPECT_EQ(collectedErrors()[0], "Couldn't load \"no/such/file.dds\"");
    device->releaseAll();
    delete device;
}

TEST(RenderTargets, AreFramebufferObjectsWithADepthBuffer) {
    GLRenderDevice* device = makeRecordingDevice(1);
    TextureHandle id = device->newRenderTarget(512, 256, RGBA8, false, false);
    ASSERT_EQ(id, 0);
    // The whole log is compared, so order counts as well as content. The recorder numbers all
    // kinds of object from one sequence: texture 1, renderbuffer 2, framebuffer 3. The image is
    // allocated with null data, so its contents are undefined until the clear; 16384 is
    // GL_COLOR_BUFFER_BIT, so that clear leaves depth alone. The minifying filter has to be set
    // because GL's default expects mipmaps, and a texture without them would be incomplete.
    Calls expected = {
        "glGenTextures(1)",
        "glBindTexture(GL_TEXTURE_2D, 1)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
        "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)",
        "glGenRenderbuffersEXT(1)",
        "glBindRenderbufferEXT(GL_RENDERBUFFER, 2)",
        "glRenderbufferStorageEXT(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 512, 256)",
        "glBindRenderbufferEXT(GL_RENDERBUFFER, 0)",
        "glGenFramebuffersEXT(1)",
        "glBindFramebufferEXT(GL_FRAMEBUFFER, 3)",
        "glFramebufferTexture2DEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 1, 0)",
        "glFramebufferRenderbufferEXT(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 2)",
        "glCheckFramebufferStatusEXT(GL_FRAMEBUFFER)",
        // Its colour starts black, not as whatever the new memory held; the window's
        // clear colour, mask and scissor are put back.
        "glPushAttrib(0x84000)",
        "glDisable(0xC11)",
        "glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)",
        "glClearColor(0, 0, 0, 1)",
        "glClear(16384)",
        "glPopAttrib()",
        "glBindFramebufferEXT(GL_FRAMEBUFFER, 0)",
    };
    EXPECT_EQ(recordingGL().calls, expected);
    clearCalls();
    device->deleteTexture(id);
    // The framebuffer goes first, so neither attachment is deleted while a framebuffer still
    // refers to it. The names 3, 2 and 1 are those handed out above.
    EXPECT_EQ(recordingGL().calls,
              (Calls{"glDeleteFramebuffersEXT(1, 3)", "glDeleteRenderbuffersEXT(1, 2)",
                     "glDeleteTextures(1, 1)"}));
    device->releaseAll();
    delete device;
}

TEST(RenderTargets, MipmapsOnlyWithGeneratedMipmaps) {
    GLRenderDevice* device = makeRecordingDevice(1);
    TextureHandle id = device->newRenderTarget(64, 64, RGBA8, true, false);
    EXPECT_TRUE(device->textures.items[id].mipmapped);
    EXPECT_TRUE(
        contains(recordingGL().calls,
                 "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)"));
    // Leaving the target regenerates the levels from what was drawn.
    device->changeRenderTarget(id, -1, 0);
    // Cleared after the target is entered, so the glGenerateMipmapEXT found below can only come
    // from leaving it.
    clearCalls();
    device->changeToMainTarget();
    EXPECT_TRUE(contains(recordingGL().calls, "glGenerateMipmapEXT(GL_TEXTURE_2D)"));
    device->releaseAll();
    delete device;

    // With only this extension the target is still created, but the request for mipmaps is
    // dropped: the record says so and the minifying filter is plain GL_LINEAR. A mipmap filter on
    // levels that are never filled would make the texture unusable.
    device = makeRecordingDevice(1, "GL_EXT_framebuffer_object");
    id = device->newRenderTarget(64, 64, RGBA8, true, false);
    EXPECT_FALSE(device->textures.items[id].mipmapped);
    EXPECT_TRUE(contains(recordingGL().calls,
                         "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)"));
    device->releaseAll();
    delete device;
}

TEST(RenderTargets, SrgbWhereTheDriverCanDrawIntoIt) {
    const std::string srgb = std::string(typicalExtensions()) + " GL_EXT_texture_sRGB";
    const char* const srgbImage = "glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 64, 32, 0, "
                                  "GL_RGBA, GL_UNSIGNED_BYTE, null)";
    const char* const plainImage =
        "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)";
    const struct {
        const char* what;
        bool driverHasSrgb, srgbDrawable;
        unsigned flags;
        PixelFormat format;
        // How many times the image is allocated in each form. 1 and 1 means that the sRGB form was
        // tried, refused by the framebuffer check and replaced by the plain one. The float target
        // has 0 and 0 because neither string describes its format.
        int srgbImages, plainImages;
        bool decoded;
    } cases[] = {
        {"sRGB asked for and there", true, true, TEXFLAG_SRGB, RGBA8, 1, 0, true},
        {"not asked for", true, true, 0, RGBA8, 0, 1, false},
        {"no sRGB textures", false, true, TEXFLAG_SRGB, RGBA8, 0, 1, false},
        {"sRGB textures that cannot be drawn into", true, false, TEXFLAG_SRGB, RGBA8, 1, 1, false},
        {"a float target", true, true, TEXFLAG_SRGB, RGBA16F, 0, 0, false},
    };
    for (const auto& c : cases) {
        GLRenderDevice* device =
            makeRecordingDevice(1, c.driverHasSrgb ? srgb.c_str() : typicalExtensions());
        // The recorder's framebuffer status is set per internal format, so only a target with an
        // sRGB image reports itself incomplete and the plain retry passes.
        if (!c.srgbDrawable)
            recordingGL().framebufferStatus[GL_SRGB8_ALPHA8_EXT] =
                GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
        // The handle is 0 even when the first attempt was refused, so a failed attempt must not
        // use up a table slot.
        TextureHandle id = device->newRenderTarget(64, 32, c.format, false, false, c.flags);
        ASSERT_EQ(id, 0) << c.what;
        EXPECT_EQ(countPrefix(recordingGL().calls, srgbImage), c.srgbImages) << c.what;
        EXPECT_EQ(countPrefix(recordingGL().calls, plainImage), c.plainImages) << c.what;
        // After a fallback the mark is false although the flag was passed: it follows the image
        // that was kept, not the request.
        EXPECT_EQ(c.decoded, device->textures.items[id].srgb) << c.what;
        // What a refused attempt made is gone again: one texture, one framebuffer.
        EXPECT_EQ(countPrefix(recordingGL().calls, "glGenTextures") -
                      countPrefix(recordingGL().calls, "glDeleteTextures"),
                  1)
            << c.what;
        device->releaseAll();
        delete device;
    }
}

// The flag has to reach both filters and the record's nearestFilter. The same kind of target
// without it gets GL_LINEAR for both, as the framebuffer test above expects.
TEST(RenderTargets, TheNearestFlagSamplesWithoutFiltering) {
    GLRenderDevice* device = makeRecordingDevice(1);
    TextureHandle id = device->newRenderTarget(64, 64, RGBA8, false, false, TEXFLAG_NEAREST);
    EXPECT_TRUE(device->textures.items[id].nearestFilter);
    EXPECT_TRUE(contains(recordingGL().calls,
                         "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)"));
    EXPECT_TRUE(contains(recordingGL().calls,
                         "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)"));
    device->releaseAll();
    delete device;
}

TEST(RenderTargets, RefusedWithoutFramebufferObjectsOrForCompressedFormats) {
    GLRenderDevice* device = makeRecordingDevice(1);
    EXPECT_EQ(device->newRenderTarget(64, 64, DXT1, false, false), -1);
    EXPECT_EQ(device->newRenderTarget(64, 64, ATI2, false, false), -1);
    // A zero width is refused in the same way as a compressed format.
    EXPECT_EQ(device->newRenderTarget(0, 64, RGBA8, false, false), -1);
    // All three refusals come before any GL call, so no texture or framebuffer is left half made.
    EXPECT_TRUE(recordingGL().calls.empty());
    device->releaseAll();
    delete device;

    // Without framebuffer objects even a valid size and format gives -1, and no error is
    // collected. The caller learns of it only from the handle, unlike a format refused by
    // newTexture, which also reports a message.
    device = makeRecordingDevice(1, "GL_ARB_multitexture");
    EXPECT_EQ(device->newRenderTarget(64, 64, RGBA8, false, false), -1);
    EXPECT_TRUE(collectedErrors().empty());
    device->releaseAll();
    delete device;
}

} // namespace
