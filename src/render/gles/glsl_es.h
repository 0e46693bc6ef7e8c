// Desktop GLSL as GLSL ES 3.00, for WebGL 2: the shader files are written for desktop GLSL
// with its compatibility built-ins (gl_Vertex, gl_MultiTexCoordN, ftransform(), gl_FragColor,
// texture2D, varying, attribute). A stage's text gets the GLSL ES names of the GL ES layer
// (gles_layer.h) word by word, behind a prelude that declares them ("#version 300 es" first,
// as GLSL ES wants; a "#version" line of the text is dropped). A fragment stage's main
// becomes dof_main and is called by a main of the layer's, which decodes the output from
// sRGB when the layer says so (uniform dof_DecodeOutput): GL ES encodes whatever is drawn
// into an sRGB texture, the desktop only with GL_FRAMEBUFFER_SRGB on.
//
// Vertex inputs: dof_Vertex, dof_Normal, dof_Color, dof_MultiTexCoord0..3; matrices:
// dof_ModelViewMatrix, dof_ProjectionMatrix, dof_ModelViewProjectionMatrix.
#pragma once

#include <string>

// The whole source of one stage for the GL ES compiler.
std::string glslEsStage(const std::string& text, bool vertex);

// The end of every fragment stage of the layer, its own fixed-function ones included: a
// text that defines dof_main() comes before it.
extern const char* const GLSL_ES_FRAGMENT_EPILOGUE;
