#version 440
// A piece of the card's shadow: the card's rounded box moved down and blurred over a band either
// side of its edge.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    // The piece's top-left corner from the card's centre.
    vec2 origin;
    vec2 boxSize;
    float radius;
    float glowRadius;
    float drop;
    // Premultiplied.
    vec4 color;
};

// Signed distance from the rounded box centred at the origin.
float box(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - (halfSize - vec2(r));
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 p = origin + qt_TexCoord0 * itemSize;
    float d = box(p - vec2(0.0, drop), boxSize * 0.5, radius);
    fragColor = color * ((1.0 - smoothstep(-glowRadius, glowRadius, d)) * qt_Opacity);
}
