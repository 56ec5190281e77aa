.pragma library

// The panel's easing curves, cubic Béziers from (0, 0) to (1, 1) given by their two control
// points, evaluated at progress x.

function bezier(x1, y1, x2, y2, x) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    const cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
    const cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
    const sampleX = u => ((ax * u + bx) * u + cx) * u;
    // Newton's method, then bisection where the slope is too flat for it.
    let u = x;
    for (let i = 0; i < 8; ++i) {
        const err = sampleX(u) - x;
        if (Math.abs(err) < 1e-6)
            return ((ay * u + by) * u + cy) * u;
        const slope = (3 * ax * u + 2 * bx) * u + cx;
        if (Math.abs(slope) < 1e-6)
            break;
        u -= err / slope;
    }
    let lo = 0, hi = 1;
    u = x;
    for (let i = 0; i < 40; ++i) {
        const v = sampleX(u);
        if (Math.abs(v - x) < 1e-7)
            break;
        if (v < x)
            lo = u;
        else
            hi = u;
        u = (lo + hi) / 2;
    }
    return ((ay * u + by) * u + cy) * u;
}

function easeOut(x) { return bezier(0.0, 0.0, 0.58, 1.0, x); }
function easeOutCirc(x) { return bezier(0.075, 0.82, 0.165, 1.0, x); }
function easeOutCubic(x) { return bezier(0.215, 0.61, 0.355, 1.0, x); }
function easeInOutCubic(x) { return bezier(0.645, 0.045, 0.355, 1.0, x); }

function lerp(a, b, t) { return a + (b - a) * t; }
