// Desktop shader text as GLSL ES 3.00 (render/gles/glsl_es.h): the renaming is by whole
// words, by stage, and every shader file the program ships comes out without a desktop-only
// name, which WebGL would refuse.
#include "render/gles/glsl_es.h"
#include "render/shader_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs desktop shader text through glslEsStage and searches the returned string, so nothing here
// needs a GL context or a shader compiler. A table of short inputs drives the first test, and the
// second looks at how a fragment stage's two main functions are ordered. The last test reads the
// shader files, lets splitShaderFile cut them into stages, puts SHADER_PRELUDE in front and scans
// the converted text for names by regular expression.
struct Case {
    const char* what;
    bool vertex;
    const char* text;
    const char* present; // must be in the result (after the prelude)
    const char* absent;  // must not be
};

// The absent text must not be a substring of the right answer: dof_ftransform contains ftransform,
// so that case looks for "= ftransform" instead. In the whole-words case my_dof_Vertex is what a
// plain substring replacement of gl_Vertex would leave behind.
const Case CASES[] = {
    {"ftransform", true, "void main() { gl_Position = ftransform(); }",
     "gl_Position = dof_ftransform();", "= ftransform"},
    {"texture coordinates", true, "void main() { c = gl_MultiTexCoord1.xy; }",
     "c = dof_MultiTexCoord1.xy;", "gl_MultiTexCoord1"},
    {"varying leaves a vertex stage", true, "varying vec2 coord;", "out vec2 coord;", "varying"},
    {"varying enters a fragment stage", false, "varying vec2 coord;", "in vec2 coord;", "varying"},
    {"attribute", true, "attribute vec4 weight;", "in vec4 weight;", "attribute"},
    {"fragment colour", false, "void main() { gl_FragColor = vec4(1.0); }",
     "dof_FragColor = vec4(1.0);", "gl_FragColor"},
    {"texture lookups", false, "x = texture2D(Base, c); y = textureCube(Sky, d);",
     "x = texture(Base, c); y = texture(Sky, d);", "texture2D"},
    {"whole words only", true, "float my_gl_Vertex = gl_VertexID + texture2Dx;",
     "float my_gl_Vertex = gl_VertexID + texture2Dx;", "my_dof_Vertex"},
    {"a fragment main is called by the layer's", false, "void main() { }", "void dof_main() { }",
     nullptr},
    {"a vertex main stays", true, "void main() { }", "void main() { }", "dof_main"},
    {"the desktop version line goes", true, "#version 110\nvoid main() { }", "void main() { }",
     "#version 110"},
};

TEST(GlslEs, RenamesDesktopNamesByStage) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        const std::string out = glslEsStage(c.text, c.vertex);
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test. A failure ends the whole test, including the cases after it.
        ASSERT_EQ(out.rfind("#version 300 es\n", 0), 0u) << out;
        // Exactly one version line, the first.
        EXPECT_EQ(out.find("#version", 1), std::string::npos) << out;
        EXPECT_NE(out.find(c.present), std::string::npos) << out;
        // Null skips the check: a converted fragment stage holds both "void dof_main()" and the
        // layer's own "void main()", so the old name can't be demanded absent.
        if (c.absent) {
            EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
        }
    }
}

TEST(GlslEs, FragmentStagesEndInTheLayersMain) {
    const std::string out = glslEsStage("void main() { gl_FragColor = vec4(0.5); }", false);
    const size_t own = out.find("void dof_main()");
    const size_t layers = out.find("void main()");
    ASSERT_NE(own, std::string::npos);
    ASSERT_NE(layers, std::string::npos);
    // "void dof_main()" doesn't contain "void main()", so the two searches can't land on the same
    // function.
    EXPECT_LT(own, layers);
    // The search starts 40 characters before the layer's main, so a mention further up in the
    // prelude doesn't satisfy it.
    EXPECT_NE(out.find("dof_DecodeOutput", layers - 40), std::string::npos);
}

// A file that can't be opened gives an empty string, which the caller has to check for. Binary
// mode keeps the line endings as they are on disk.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built-ins GLSL ES 3.00 has; any other gl_ name is the desktop's.
const std::set<std::string> ES_BUILTINS = {"gl_Position",    "gl_PointSize",  "gl_FragCoord",
                                           "gl_FrontFacing", "gl_PointCoord", "gl_FragDepth",
                                           "gl_VertexID",    "gl_InstanceID", "gl_MaxDrawBuffers"};

TEST(GlslEs, ShippedShadersUseNoDesktopOnlyName) {
    for (const char* name : {"lighting.shd", "combine.shd"}) {
        SCOPED_TRACE(name);
        const std::string file = readFile(std::string(DOF_ASSETS_DIR) + "/" + name);
        ASSERT_FALSE(file.empty()) << "cannot read " << name;
        ShaderFileSections sections;
        splitShaderFile(file.data(), file.size(), nullptr, sections);
        // Both stages are required because the loop below reads both sources.
        ASSERT_TRUE(sections.hasVertex && sections.hasFragment);
        for (int stage = 0; stage < 2; stage++) {
            std::string text = SHADER_PRELUDE;
            text += stage == 0 ? sections.vertexSource.data : sections.fragmentSource.data;
            const std::string out = glslEsStage(text, stage == 0);
            // The underscore counts as a word character, so \b keeps a name such as my_gl_Vertex
            // from matching at its gl_ part. Comments in the shader text are scanned like code.
            const std::regex builtin("\\bgl_[A-Za-z0-9_]+");
            for (auto i = std::sregex_iterator(out.begin(), out.end(), builtin);
                 i != std::sregex_iterator(); ++i)
                EXPECT_TRUE(ES_BUILTINS.count(i->str())) << i->str() << " in stage " << stage;
            // Whole words again: dof_ftransform passes, a bare ftransform doesn't.
            for (const char* desktop : {"texture2D", "varying", "attribute", "ftransform"})
                EXPECT_EQ(std::regex_search(out, std::regex(std::string("\\b") + desktop + "\\b")),
                          false)
                    << desktop << " in stage " << stage;
        }
    }
}

} // namespace
