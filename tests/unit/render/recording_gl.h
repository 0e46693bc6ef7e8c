// The recording GL: a test-only stand-in for the system's OpenGL library. Tests link it in place
// of the GL library (the GL 1.1 functions are defined here), and installRecordingGL loads the
// extension table with recording entry points, so that a test can assert exactly which calls an
// operation issues. Each call is kept as text, enumerants by name: "glEnable(GL_TEXTURE_2D)".
#pragma once

#include "render/gl.h"

#include <map>
#include <string>
#include <vector>

struct RecordingGL {
    std::vector<std::string> calls;
    std::string glExtensions;                      // what glGetString(GL_EXTENSIONS) answers
    std::string renderer;                          // what glGetString(GL_RENDERER) answers
    std::string windowSystemExtensions;            // what the window-system string reader answers
    bool windowSystemReader = true;                // whether wglGetExtensionsStringARB is offered
    std::map<GLenum, GLint> integers;              // answers of glGetIntegerv
    std::map<std::string, GLint> uniformLocations; // unknown names give -1
    std::vector<std::string> lookedUp;             // every name asked of the proc-address function
    std::vector<std::string> shaderSources; // the concatenated strings of each glShaderSourceARB
    bool compileSucceeds = true;
    bool linkSucceeds = true;
    // What glCheckFramebufferStatusEXT answers for framebuffers whose colour texture was
    // given each internal format; complete for the others.
    std::map<GLint, GLenum> framebufferStatus;
    GLint lastTextureFormat = 0; // of the last glTexImage2D
    std::string compileLog;      // the info log of every shader object
    std::string linkLog;         // and of every program object
    GLuint nextName = 1;
    std::vector<GLuint> programNames;
};

// The one recording state; reset by installRecordingGL.
RecordingGL& recordingGL();

// Resets the recording, sets the extension strings and loads the extension table with the
// recording entry points (as the application's loader would on a real context).
void installRecordingGL(const char* glExtensions, const char* windowSystemExtensions = "");

// The proc-address function of the recording: a recording function for the names it knows,
// null for the others. Every name asked is appended to recordingGL().lookedUp.
void* recordingProcAddress(const char* name);

// Drops the calls recorded so far.
void clearCalls();

// A name for an enumerant as the recording prints it.
std::string enumName(GLenum value);
