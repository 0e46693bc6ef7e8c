// The render device on the software rasteriser holds every drawing it hands over with a sync
// object and lets it go only after a later drawing was seen complete: that driver frees a
// finished drawing's fence while a worker thread may still be inside it, and the worker's
// write into the freed block broke the program's heap (scripts/show-driver-fence-race shows
// the real driver's fault with plain GL calls under valgrind).
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

const char* const SOFTWARE = "llvmpipe (LLVM 15.0.6, 256 bits)";
const char* const HARDWARE = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)";

std::string withSync() {
    return std::string(typicalExtensions()) + " GL_ARB_sync";
}

GLRenderDevice* deviceOn(const char* renderer) {
    static std::string extensions;
    extensions = withSync();
    installRecordingGL(extensions.c_str());
    recordingGL().renderer = renderer;
    recordingGL().integers[GL_MAX_TEXTURE_UNITS_ARB] = 2;
    collectedErrors().clear();
    setErrorSink(collectError);
    GLRenderDevice* device = new GLRenderDevice(nullptr, nullptr);
    clearCalls();
    return device;
}

// One frame as the scene draws it: views into targets, then the window, then the frame's end.
void drawFrame(GLRenderDevice& device, const TextureHandle* targets, int count) {
    for (int i = 0; i < count; i++)
        device.changeRenderTarget(targets[i], -1, 0);
    device.changeToMainTarget();
    device.finishFrame();
}

// The number in a recorded sync call ("glDeleteSync(3)" gives 3), or 0 for other calls.
unsigned syncNumber(const std::string& call, const char* function) {
    std::string prefix = std::string(function) + "(";
    if (call.compare(0, prefix.size(), prefix) != 0) return 0;
    return unsigned(std::stoul(call.substr(prefix.size())));
}

struct SyncLife {
    std::set<unsigned> made, deleted, deletedEarly;
};

// Goes through the calls: a sync may be deleted only once a later one has been waited for.
SyncLife followSyncs(const std::vector<std::string>& calls) {
    SyncLife life;
    unsigned newestWaited = 0;
    for (const std::string& call : calls) {
        if (unsigned n = syncNumber(call, "glFenceSync")) life.made.insert(n);
        if (unsigned n = syncNumber(call, "glClientWaitSync")) newestWaited = std::max(newestWaited, n);
        if (unsigned n = syncNumber(call, "glDeleteSync")) {
            life.deleted.insert(n);
            if (n >= newestWaited) life.deletedEarly.insert(n);
        }
    }
    return life;
}

} // namespace

TEST(HeldDrawing, EveryDrawingIsHeldUntilALaterOneCompleted) {
    GLRenderDevice* device = deviceOn(SOFTWARE);
    ASSERT_TRUE(device->holdsDrawing);
    TextureHandle targets[3];
    for (TextureHandle& target : targets)
        target = device->newRenderTarget(16, 16, RGBA8, false, false);
    EXPECT_EQ(device->keptDrawing.count, 3u) << "each new target's clear is held";
    device->finishFrame(); // lets the clears go but the newest drawing
    clearCalls();

    drawFrame(*device, targets, 3);
    SyncLife first = followSyncs(recordingGL().calls);
    // At every change of destination (window to the first view, view to view, the last view
    // to the window) and at the frame's end; the one held from before goes as well.
    EXPECT_EQ(first.made.size(), 5u);
    EXPECT_EQ(first.deleted.size(), 5u) << "the frame's last drawing stays held";
    EXPECT_TRUE(first.deletedEarly.empty());

    for (int frame = 0; frame < 3; frame++)
        drawFrame(*device, targets, 3);
    device->releaseAll();
    EXPECT_TRUE(followSyncs(recordingGL().calls).deletedEarly.empty())
        << "a sync went before a later drawing completed";
    // The context's own end waits for its drawing with the fences' locks: the newest may go.
    delete device;
    SyncLife all = followSyncs(recordingGL().calls);
    EXPECT_TRUE(std::includes(all.deleted.begin(), all.deleted.end(), all.made.begin(),
                              all.made.end()))
        << "the device's end lets every sync go";
}

TEST(HeldDrawing, ANewTargetsClearIsHeldBeforeTheDestinationChangesBack) {
    GLRenderDevice* device = deviceOn(SOFTWARE);
    clearCalls();
    device->newRenderTarget(16, 16, RGBA8, false, false);
    const std::vector<std::string>& calls = recordingGL().calls;
    auto at = [&](const std::string& start) {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const std::string& call) { return call.rfind(start, 0) == 0; }) -
               calls.begin();
    };
    const long clear = at("glClear(16384)"), fence = at("glFenceSync("),
               back = at("glBindFramebufferEXT(GL_FRAMEBUFFER, 0)");
    ASSERT_LT(clear, (long)calls.size());
    EXPECT_LT(clear, fence);
    EXPECT_LT(fence, back);
    EXPECT_EQ(device->keptDrawing.count, 1u);
    device->releaseAll();
    delete device;
}

TEST(HeldDrawing, AProgramThatNeverEndsAFrameHoldsABoundedNumber) {
    GLRenderDevice* device = deviceOn(SOFTWARE);
    TextureHandle target = device->newRenderTarget(16, 16, RGBA8, false, false);
    for (int i = 0; i < 1000; i++) {
        device->changeRenderTarget(target, -1, 0);
        device->changeToMainTarget();
    }
    EXPECT_LE(device->keptDrawing.count, 64u);
    EXPECT_TRUE(followSyncs(recordingGL().calls).deletedEarly.empty());
    device->releaseAll();
    delete device;
}

TEST(HeldDrawing, OtherDriversAreLeftAlone) {
    struct Case {
        const char* renderer;
        const char* extensions;
    } cases[] = {
        {HARDWARE, "GL_ARB_sync"},
        {SOFTWARE, ""}, // no sync objects to hold with
    };
    for (const Case& c : cases) {
        std::string extensions = std::string(typicalExtensions()) + " " + c.extensions;
        installRecordingGL(extensions.c_str());
        recordingGL().renderer = c.renderer;
        GLRenderDevice device(nullptr, nullptr);
        EXPECT_FALSE(device.holdsDrawing) << c.renderer << " / " << c.extensions;
        TextureHandle target = device.newRenderTarget(16, 16, RGBA8, false, false);
        drawFrame(device, &target, 1);
        for (const std::string& call : recordingGL().calls)
            EXPECT_EQ(call.find("Sync"), std::string::npos) << call;
        device.releaseAll();
    }
}
