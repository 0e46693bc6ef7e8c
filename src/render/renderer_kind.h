// What kind of OpenGL implementation a renderer string names, for the workarounds that
// depend on it. Mesa's drivers put the rasteriser that does the drawing in the string,
// also when they layer over another one ("zink (llvmpipe (LLVM 15.0.6, 256 bits))" is zink
// on Vulkan's lavapipe, which draws with llvmpipe's rasteriser).
#pragma once

// A rasteriser that runs on the processor: Mesa's llvmpipe, softpipe and lavapipe (also
// under zink) and SwiftShader. Null is none.
bool isSoftwareRenderer(const char* renderer);

// llvmpipe's rasteriser does the drawing: llvmpipe itself, or lavapipe under zink.
bool drawnByLlvmpipe(const char* renderer);
