#version 440
// The cover behind the player: scaled to cover the card and zoomed about its centre, blurred
// progressively in two bands along the top and bottom edges, cut to the card's rounded corners.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    vec2 coverSize;
    float radius;
    float zoom;
    // Gaussian sigma in item pixels at a band's outer edge.
    float strength;
    // Band extents as fractions of the height.
    float topBand;
    float bottomBand;
    // The share of a band, at its outer edge, blurred at full strength.
    float edgeIntensity;
};

layout(binding = 1) uniform sampler2D source;

// `shown`: the share of the image the card shows along each axis.
vec4 cover(vec2 p, vec2 shown) {
    return texture(source, clamp(0.5 + (p - 0.5) * shown, vec2(0.0), vec2(1.0)));
}

float bandWeight(float distanceFromEdge, float band) {
    if (band <= 0.0)
        return 0.0;
    float ramp = clamp((band - distanceFromEdge) / (band * (1.0 - edgeIntensity)), 0.0, 1.0);
    return smoothstep(0.0, 1.0, ramp);
}

void main() {
    vec2 p = qt_TexCoord0;
    float weight = max(bandWeight(p.y, topBand), bandWeight(1.0 - p.y, bottomBand));
    float sigma = strength * weight;
    float scale = max(itemSize.x / coverSize.x, itemSize.y / coverSize.y) * zoom;
    vec2 shown = itemSize / (coverSize * scale);
    vec4 color;
    if (sigma < 0.3) {
        color = cover(p, shown);
    } else {
        // Taps on a golden-angle spiral filling a disc of 2.5 sigma, weighted by the Gaussian:
        // directions and weights do not depend on sigma, so they are worked out once.
        const int taps = 16;
        // Offsets in sigmas and their weights.
        const vec3 spiral[taps] = vec3[taps](
            vec3(0.1601, 0.4119, 0.9070),
            vec3(-0.6865, -0.3387, 0.7460),
            vec3(0.9488, -0.2762, 0.6137),
            vec3(-0.6071, 0.9993, 0.5048),
            vec3(-0.2579, -1.3005, 0.4152),
            vec3(1.1814, 0.8676, 0.3416),
            vec3(-1.5841, 0.1721, 0.2810),
            vec3(1.1299, -1.2857, 0.2311),
            vec3(0.0377, 1.8218, 0.1901),
            vec3(-1.3303, -1.3933, 0.1564),
            vec3(2.0207, 0.1353, 0.1286),
            vec3(-1.6550, 1.3241, 0.1058),
            vec3(0.3398, -2.1834, 0.0870),
            vec3(1.2723, 1.9117, 0.0716),
            vec3(-2.3106, -0.5702, 0.0589),
            vec3(2.1598, -1.1790, 0.0484));
        vec4 sum = vec4(0.0);
        float total = 0.0;
        vec2 step = sigma / itemSize;
        for (int i = 0; i < taps; ++i) {
            sum += cover(p + spiral[i].xy * step, shown) * spiral[i].z;
            total += spiral[i].z;
        }
        color = sum / total;
    }
    vec2 q = abs(p * itemSize - itemSize * 0.5) - (itemSize * 0.5 - vec2(radius));
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float alpha = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = color * alpha * qt_Opacity;
}
