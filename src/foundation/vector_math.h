// Small float value types of the 3D math. mat4 is stored row by row (element r, c at
// m[4*r + c]) and acts on column vectors; translation sits in elements 3, 7 and 11.
// Hand a mat4 to the fixed-function stacks transposed.
#pragma once

#include <cmath>

struct vec2 {
    float x, y;
};

struct vec3 {
    float x, y, z;

    vec3& operator+=(const vec3& w) { x += w.x; y += w.y; z += w.z; return *this; }
    vec3& operator-=(const vec3& w) { x -= w.x; y -= w.y; z -= w.z; return *this; }
    vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};

struct vec4 {
    float x, y, z, w;
};

struct mat4 {
    float m[16];
    float& operator()(int row, int col) { return m[4 * row + col]; }
    float operator()(int row, int col) const { return m[4 * row + col]; }
};

inline vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(const vec3& v) { return {-v.x, -v.y, -v.z}; }
inline vec3 operator*(float s, const vec3& v) { return {s * v.x, s * v.y, s * v.z}; }
inline vec3 operator*(const vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Not guarded: the zero vector gives non-finite components.
inline vec3 normalize(const vec3& v) { return v * (1.0f / length(v)); }
inline float lerp(float a, float b, float t) { return (1 - t) * a + t * b; }

mat4 transpose(const mat4& m);
mat4 operator*(const mat4& a, const mat4& b);
// Rx(a) * Ry(-b); the view rotation is rotateXY(-pitch, -yaw), whose row 2 is the
// viewing direction.
mat4 rotateXY(float a, float b);
mat4 translate(const vec3& v);
// fov is horizontal; ratio is height / width. Eye space looks down +z: clip w = eye z,
// zNear maps to depth -1 and zFar to +1.
mat4 perspectiveMatrix(float fov, float ratio, float zNear, float zFar);
