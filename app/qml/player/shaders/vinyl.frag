#version 440
// The whole record in one pass: the turning part (cover and grooves, drawn once into a texture)
// turned by the record's angle, the fixed top over it, and over both the record's light: the
// effect image in one colour, turned with the record, under a fixed diagonal band from the
// top-right to the bottom-left corner.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // Cosine and sine of the clockwise angle, worked out once per frame rather than per pixel.
    vec2 turn;
    vec4 tint;
};

layout(binding = 1) uniform sampler2D turning;
layout(binding = 2) uniform sampler2D light;
layout(binding = 3) uniform sampler2D fixedTop;

float band(float g) {
    return 0.2 + 0.8 * clamp(1.0 - abs(g - 0.5) * 10.0, 0.0, 1.0);
}

void main() {
    vec2 p = qt_TexCoord0 - 0.5;
    // Outside the record's disc, and the fringe of its edge, all three pictures are clear: those
    // pixels skip the texture reads.
    if (dot(p, p) > 0.2525)
        discard;
    // What shows at p after a clockwise turn lay at p turned back.
    vec2 q = vec2(turn.x * p.x + turn.y * p.y, turn.x * p.y - turn.y * p.x) + 0.5;
    vec4 below = texture(turning, q);
    float alpha = texture(light, q).a;
    float g = (1.0 - qt_TexCoord0.x + qt_TexCoord0.y) * 0.5;
    // tint arrives premultiplied.
    vec4 glow = tint * (alpha * band(g));
    vec4 top = texture(fixedTop, qt_TexCoord0);
    vec4 record = top + below * (1.0 - top.a);
    fragColor = (glow + record * (1.0 - glow.a)) * qt_Opacity;
}
