#version 440
// The record's fixed top (the sleeve shine, not turning) and over it the record's light: the
// effect image in one colour, turned with the record, under a fixed diagonal band from the
// top-right to the bottom-left corner. One pass for both keeps the frame cheap.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // Radians, clockwise.
    float angle;
    vec4 tint;
};

layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D fixedTop;

float band(float g) {
    if (g < 0.4 || g > 0.6)
        return 0.2;
    return g < 0.5 ? mix(0.2, 1.0, (g - 0.4) / 0.1) : mix(1.0, 0.2, (g - 0.5) / 0.1);
}

void main() {
    vec2 p = qt_TexCoord0 - 0.5;
    float c = cos(angle);
    float s = sin(angle);
    // What shows at p after a clockwise turn lay at p turned back.
    vec2 q = vec2(c * p.x + s * p.y, -s * p.x + c * p.y) + 0.5;
    float inside = step(0.0, q.x) * step(q.x, 1.0) * step(0.0, q.y) * step(q.y, 1.0);
    float alpha = texture(source, q).a * inside;
    float g = (1.0 - qt_TexCoord0.x + qt_TexCoord0.y) * 0.5;
    // tint arrives premultiplied.
    vec4 light = tint * alpha * band(g);
    vec4 top = texture(fixedTop, qt_TexCoord0);
    fragColor = (light + top * (1.0 - light.a)) * qt_Opacity;
}
