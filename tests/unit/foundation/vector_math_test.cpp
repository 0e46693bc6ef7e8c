/*
 * Checks the vector and matrix helpers against values worked out by hand. Matrices are indexed as
 * (row, column) and stored row by row, with translation in the last column, so transposing one
 * gives the column-by-column order. Products are also assigned back to one of their own operands,
 * which must not disturb the result.
 */
#include "foundation/vector_math.h"

#include <gtest/gtest.h>

namespace {
mat4 sample() {
    mat4 m;
    // The values are not symmetric, for example m[1] is -1.5 and m[4] is 3, so a mix-up of rows
    // and columns shows.
    for (int i = 0; i < 16; i++) m.m[i] = (float)(i * i) - 3.5f * i + 1;
    return m;
}
void expectNear(const mat4& a, const mat4& b) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << i;
}
} // namespace

TEST(VectorMath, Vec3Operations) {
    vec3 a{1, 2, 3}, b{4, -5, 6};
    vec3 c = cross(a, b);
    EXPECT_FLOAT_EQ(c.x, 27);
    EXPECT_FLOAT_EQ(c.y, 6);
    EXPECT_FLOAT_EQ(c.z, -13);
    EXPECT_FLOAT_EQ(dot(a, b), 12);
    EXPECT_FLOAT_EQ(length(vec3{3, 4, 0}), 5);
    vec3 n = normalize(vec3{0, 0, 2});
    EXPECT_FLOAT_EQ(n.z, 1);
    // A zero vector is not guarded against; callers must rule it out.
    EXPECT_FALSE(std::isfinite(normalize(vec3{0, 0, 0}).x));
    // For x this is 2 - 2 - 1 = -1, for y 4 + 2.5 - 2 = 4.5.
    vec3 d = 2.0f * a - b * 0.5f + -a;
    EXPECT_FLOAT_EQ(d.x, -1);
    EXPECT_FLOAT_EQ(d.y, 4.5f);
    EXPECT_FLOAT_EQ(lerp(2, 4, 0.25f), 2.5f);
}

TEST(VectorMath, ProductIdentitiesAndAliasing) {
    mat4 m = sample();
    expectNear(m * rotateXY(0, 0), m);
    expectNear(translate({0, 0, 0}) * m, m);
    mat4 expected = m * transpose(m);
    mat4 intoLeft = m;
    intoLeft = intoLeft * transpose(m);
    expectNear(intoLeft, expected);
    mat4 t = transpose(m);
    t = m * t;
    expectNear(t, expected);
}

TEST(VectorMath, TranslationInTheLastColumn) {
    mat4 t = transpose(translate({7, 8, 9}));
    EXPECT_EQ(t.m[12], 7);
    EXPECT_EQ(t.m[13], 8);
    EXPECT_EQ(t.m[14], 9);
}

TEST(VectorMath, StartViewingDirection) {
    float pitch = 0, yaw = -1.9f;
    // The angles go in negated, and row 2 of the result is the viewing direction.
    mat4 r = rotateXY(-pitch, -yaw);
    EXPECT_NEAR(r(2, 0), std::sin(1.9f), 1e-6);
    EXPECT_NEAR(r(2, 1), 0, 1e-6);
    EXPECT_NEAR(r(2, 2), std::cos(1.9f), 1e-6);
    EXPECT_NEAR(r(2, 0), 0.95f, 0.01f);
    EXPECT_NEAR(r(2, 2), -0.32f, 0.01f);
    // A positive pitch looks down.
    EXPECT_LT(rotateXY(-0.3f, 0)(2, 1), 0);
}

TEST(VectorMath, Perspective) {
    // The first argument is the full horizontal angle in radians: 1 / tan(0.75) is about 1.07. The
    // second is height over width, so the vertical scale is 1.07 / 0.75, about 1.43.
    mat4 p = perspectiveMatrix(1.5f, 0.75f, 0.1f, 6000);
    EXPECT_NEAR(p(0, 0), 1.07f, 0.01f);
    EXPECT_NEAR(p(1, 1), 1.43f, 0.01f);
    EXPECT_GT(p(2, 2), 1.0f);
    EXPECT_LT(p(2, 3), -0.2f);
    EXPECT_NEAR(p(2, 3), -0.2f, 0.001f);
    EXPECT_EQ(p(3, 2), 1);
    // Eye depth zNear maps to -1 and zFar to +1.
    for (float z : {0.1f, 6000.0f}) {
        // p(3, 2) is 1, so the clip w is the eye depth itself. At 0.1 the sum is about 0.1 - 0.2 =
        // -0.1, which divided by 0.1 gives -1.
        float clipZ = p(2, 2) * z + p(2, 3), clipW = z;
        EXPECT_NEAR(clipZ / clipW, z < 1 ? -1 : 1, 1e-3);
    }
}
