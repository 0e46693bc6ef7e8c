// Matrix factories and products.
#include "foundation/vector_math.h"

// Builds every matrix as a new value in the row-by-row layout, so the factories can be chained
// through the product, where the right-hand factor acts on a vector first.
mat4 transpose(const mat4& m) {
    mat4 t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) t(r, c) = m(c, r);
    return t;
}

mat4 operator*(const mat4& a, const mat4& b) {
    mat4 p; // a temporary, so the result may be stored over either operand
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a(i, k) * b(k, j);
            p(i, j) = sum;
        }
    return p;
}

mat4 rotateXY(float a, float b) {
    float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    return {{cb, 0, -sb, 0,
             -sa * sb, ca, -sa * cb, 0,
             ca * sb, sa, ca * cb, 0,
             0, 0, 0, 1}};
}

mat4 translate(const vec3& v) {
    return {{1, 0, 0, v.x,
             0, 1, 0, v.y,
             0, 0, 1, v.z,
             0, 0, 0, 1}};
}

mat4 perspectiveMatrix(float fov, float ratio, float zNear, float zFar) {
    float t = std::tan(fov * 0.5f);
    // Depth is divided by eye z afterwards: with zNear 1 and zFar 3, row 2 gives 2z - 3, so z = 1
    // yields -1 and z = 3 yields 3 / 3 = 1. zNear and zFar must differ.
    return {{1 / t, 0, 0, 0,
             0, 1 / (ratio * t), 0, 0,
             0, 0, (zNear + zFar) / (zFar - zNear), -2 * zNear * zFar / (zFar - zNear),
             0, 0, 1, 0}};
}
