#version 440
// The cover behind the player: scaled to cover the card and zoomed about its centre, blurred
// progressively in two bands along the top and bottom edges, cut to the card's rounded corners.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    vec2 imageSize;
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

vec4 cover(vec2 p) {
    float scale = max(itemSize.x / imageSize.x, itemSize.y / imageSize.y) * zoom;
    vec2 shown = itemSize / (imageSize * scale);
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
    vec4 color;
    if (sigma < 0.3) {
        color = cover(p);
    } else {
        // Taps on a golden-angle spiral filling a disc of 2.5 sigma, weighted by the Gaussian.
        const int taps = 24;
        vec4 sum = vec4(0.0);
        float total = 0.0;
        for (int i = 0; i < taps; ++i) {
            float fi = float(i) + 0.5;
            float r = sqrt(fi / float(taps)) * 2.5 * sigma;
            float a = fi * 2.39996323;
            float w = exp(-0.5 * r * r / (sigma * sigma));
            sum += cover(p + vec2(cos(a), sin(a)) * r / itemSize) * w;
            total += w;
        }
        color = sum / total;
    }
    vec2 q = abs(p * itemSize - itemSize * 0.5) - (itemSize * 0.5 - vec2(radius));
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float alpha = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = color * alpha * qt_Opacity;
}
