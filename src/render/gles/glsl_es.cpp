// Desktop GLSL (1.10 with the compatibility built-ins) as GLSL ES 3.00 for WebGL 2 (see
// glsl_es.h). Plain text work, without GL, so that it is tested on every build.
#include "render/gles/glsl_es.h"

// Follows every fragment stage: the stage's own main, then the decode (see glsl_es.h).
const char* const GLSL_ES_FRAGMENT_EPILOGUE = R"(
uniform bool dof_DecodeOutput;
void main() {
    dof_main();
    if (dof_DecodeOutput) {
        vec3 c = clamp(dof_FragColor.rgb, 0.0, 1.0);
        vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
        dof_FragColor.rgb = mix(c / 12.92, high, step(vec3(0.04045), c));
    }
}
)";

namespace {

struct Renaming {
    const char* from;
    const char* vertexTo;
    const char* fragmentTo;
};

// Desktop GLSL names and the GLSL ES names that stand for them.
const Renaming RENAMINGS[] = {
    {"gl_Vertex", "dof_Vertex", "dof_Vertex"},
    {"gl_Normal", "dof_Normal", "dof_Normal"},
    {"gl_Color", "dof_Color", "dof_Color"},
    {"gl_MultiTexCoord0", "dof_MultiTexCoord0", "dof_MultiTexCoord0"},
    {"gl_MultiTexCoord1", "dof_MultiTexCoord1", "dof_MultiTexCoord1"},
    {"gl_MultiTexCoord2", "dof_MultiTexCoord2", "dof_MultiTexCoord2"},
    {"gl_MultiTexCoord3", "dof_MultiTexCoord3", "dof_MultiTexCoord3"},
    {"gl_ModelViewMatrix", "dof_ModelViewMatrix", "dof_ModelViewMatrix"},
    {"gl_ProjectionMatrix", "dof_ProjectionMatrix", "dof_ProjectionMatrix"},
    {"gl_ModelViewProjectionMatrix", "dof_ModelViewProjectionMatrix",
     "dof_ModelViewProjectionMatrix"},
    {"ftransform", "dof_ftransform", "dof_ftransform"},
    {"gl_FragColor", "dof_FragColor", "dof_FragColor"},
    {"texture2D", "texture", "texture"},
    {"textureCube", "texture", "texture"},
    {"texture2DLod", "textureLod", "textureLod"},
    {"attribute", "in", "in"},
    {"varying", "out", "in"},
    {"main", "main", "dof_main"},
};

bool identifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool identifierChar(char c) {
    return identifierStart(c) || (c >= '0' && c <= '9');
}

// The stage's text with every desktop name replaced, word by word; a "#version" line of the
// desktop text is dropped (the prelude has the one GLSL ES wants first).
std::string translate(const std::string& text, bool vertex) {
    std::string out;
    out.reserve(text.size() + 64);
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 8, "#version") == 0) {
            while (i < text.size() && text[i] != '\n')
                i++;
            continue;
        }
        if (identifierStart(text[i]) && (i == 0 || !identifierChar(text[i - 1]))) {
            size_t end = i;
            while (end < text.size() && identifierChar(text[end]))
                end++;
            const std::string word = text.substr(i, end - i);
            const char* replacement = nullptr;
            for (const Renaming& r : RENAMINGS)
                if (word == r.from) replacement = vertex ? r.vertexTo : r.fragmentTo;
            out += replacement ? replacement : word;
            i = end;
            continue;
        }
        out += text[i++];
    }
    return out;
}

const char* const VERTEX_PRELUDE = R"(#version 300 es
precision highp float;
precision highp int;
in vec4 dof_Vertex;
in vec3 dof_Normal;
in vec4 dof_Color;
in vec4 dof_MultiTexCoord0;
in vec4 dof_MultiTexCoord1;
in vec4 dof_MultiTexCoord2;
in vec4 dof_MultiTexCoord3;
uniform mat4 dof_ModelViewMatrix;
uniform mat4 dof_ProjectionMatrix;
uniform mat4 dof_ModelViewProjectionMatrix;
vec4 dof_ftransform() { return dof_ModelViewProjectionMatrix * dof_Vertex; }
)";

const char* const FRAGMENT_PRELUDE = R"(#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
precision highp samplerCube;
out vec4 dof_FragColor;
)";

} // namespace

std::string glslEsStage(const std::string& text, bool vertex) {
    std::string full = vertex ? VERTEX_PRELUDE : FRAGMENT_PRELUDE;
    full += translate(text, vertex);
    if (!vertex) full += GLSL_ES_FRAGMENT_EPILOGUE;
    return full;
}
