.pragma library

// Outline icons on a 24 × 24 grid, drawn with a 2-unit round stroke. A zero-length segment
// ("v0.01") makes a dot.

function gear() {
    // Eight teeth around a ring; built once from its geometry rather than written out.
    const cx = 12, cy = 12, outer = 9.2, inner = 7.0, teeth = 8;
    const step = Math.PI * 2 / teeth, half = step * 0.22;
    let d = "";
    for (let i = 0; i < teeth; ++i) {
        const a = i * step - Math.PI / 2;
        const pts = [
            [a - step / 2 + half * 0.9, inner],
            [a - half, outer],
            [a + half, outer],
            [a + step / 2 - half * 0.9, inner]
        ];
        for (let j = 0; j < pts.length; ++j) {
            const x = (cx + Math.cos(pts[j][0]) * pts[j][1]).toFixed(2);
            const y = (cy + Math.sin(pts[j][0]) * pts[j][1]).toFixed(2);
            d += (i === 0 && j === 0 ? "M" : "L") + x + " " + y + " ";
        }
    }
    return d + "Z M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0Z";
}

function wrench() {
    // A ring-headed spanner lying from the lower left to the upper right, its jaw open upwards.
    const hx = 15.5, hy = 8.5, r = 5, w = 1.7, bar = 1.6, length = 15.5, depth = 1.2;
    const rad = Math.PI / 180;
    const at = (deg, radius, ox, oy) => [(ox + Math.cos(deg * rad) * radius).toFixed(2),
                                          (oy + Math.sin(deg * rad) * radius).toFixed(2)];
    const jaw = Math.asin(w / r) / rad, neck = Math.asin(bar / r) / rad;
    const d = [Math.cos(-45 * rad), Math.sin(-45 * rad)], n = [-d[1], d[0]];
    const slot = (s) => [(hx + d[0] * depth + s * n[0] * w).toFixed(2), (hy + d[1] * depth + s * n[1] * w).toFixed(2)];
    const tx = hx + Math.cos(135 * rad) * length, ty = hy + Math.sin(135 * rad) * length;
    const p = (q) => q[0] + " " + q[1];
    return "M" + p(at(135 + neck, r, hx, hy))
        + " A" + r + " " + r + " 0 0 1 " + p(at(-45 - jaw, r, hx, hy))
        + " L" + p(slot(-1)) + " L" + p(slot(1))
        + " L" + p(at(-45 + jaw, r, hx, hy))
        + " A" + r + " " + r + " 0 0 1 " + p(at(135 - neck, r, hx, hy))
        + " L" + p(at(45, bar, tx, ty))
        + " A" + bar + " " + bar + " 0 0 1 " + p(at(225, bar, tx, ty)) + " Z";
}

const paths = {
    "library": "M8 3h11a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2Z "
               + "M3 7v12a2 2 0 0 0 2 2h12 "
               + "M16 6.5h-2.5v6.5 M13.5 13a1.8 1.8 0 1 1-3.6 0a1.8 1.8 0 1 1 3.6 0Z",
    "search": "M16 10a6 6 0 1 1-12 0a6 6 0 1 1 12 0Z M14.5 14.5L20 20",
    "mail": "M5 5h14a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2Z M3.5 7.5L12 13l8.5-5.5",
    "settings": gear(),
    "chevron_right": "M9.5 6l6 6l-6 6",
    "arrow_back": "M20 12H4 M10.5 5.5L4 12l6.5 6.5",
    "close": "M6 6l12 12 M18 6L6 18",
    "build": wrench(),
    "error_outline": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0Z M12 7.5v5.5 M12 16.5v0.01",
    "info": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0Z M12 11v5.5 M12 7.5v0.01",
    "check": "M5 12.5l4.5 4.5L19 7.5",
    "link_off": "M9 15l6-6 M11 6l1-1a4.2 4.2 0 0 1 6 6l-1 1 M13 18l-1 1a4.2 4.2 0 0 1-6-6l1-1 M4 4l16 16",
    "help": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0Z M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7 M12 16.5v0.01",
    "add": "M12 5v14 M5 12h14",
    "folder": "M3 7a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2Z",
    "folder_open": "M3 17V7a2 2 0 0 1 2-2h4l2 2.5h6a2 2 0 0 1 2 2v1.5 "
                   + "M3 17l2.6-5.8a1.6 1.6 0 0 1 1.5-1H21l-2.8 7.2a1.6 1.6 0 0 1-1.5 1.6H5a2 2 0 0 1-2-2Z",
    "music_note": "M11 17.5a3 3 0 1 1-6 0a3 3 0 1 1 6 0Z M11 17.5V4l7 2.5v3.5l-7-2.5",
    "edit": "M4 20h4L19.2 8.8a2.8 2.8 0 0 0-4-4L4 16Z M13.5 6.5l4 4",
    "delete": "M4 7h16 M10 11v6 M14 11v6 M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12 M9 7V4h6v3",
    "share": "M20 5.5a2.5 2.5 0 1 1-5 0a2.5 2.5 0 1 1 5 0Z M9 12a2.5 2.5 0 1 1-5 0a2.5 2.5 0 1 1 5 0Z "
             + "M20 18.5a2.5 2.5 0 1 1-5 0a2.5 2.5 0 1 1 5 0Z M8.7 10.8l6.6-4 M8.7 13.2l6.6 4",
    // A page with an arrow through it; the solid form draws the arrow leaving the page.
    "file_move_outline": "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8Z M14 3v5h5 "
                         + "M8.5 14.5h7 M12.5 11.5l3 3l-3 3",
    "file_move": "M13 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h7 M13 3l5 5v3 M13 3v5h5 M9 15.5h12 M18 12.5l3 3l-3 3",
    "download": "M12 4v11 M7.5 10.5L12 15l4.5-4.5 M5 20h14",
    "playlist_play": "M3 6h13 M3 11h13 M3 16h7 M15 14v6.5l5.5-3.25Z",
    "account_circle": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0Z M15 10a3 3 0 1 1-6 0a3 3 0 1 1 6 0Z "
                      + "M6.3 18.8a7.2 7.2 0 0 1 11.4 0",
    // Radius-1 rings under the 2-unit stroke draw as solid dots.
    "more_horiz": "M7 12a1 1 0 1 1-2 0a1 1 0 1 1 2 0Z M13 12a1 1 0 1 1-2 0a1 1 0 1 1 2 0Z "
                  + "M19 12a1 1 0 1 1-2 0a1 1 0 1 1 2 0Z",
    "cloud_outline": "M7 19a4.5 4.5 0 0 1-.6-8.96A6 6 0 0 1 18 9.6a4.7 4.7 0 0 1-.5 9.4Z",
    "remove_circle_outline": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0Z M8 12h8",
    "skip_previous": "M6 6v12 M18 6.5L9.5 12l8.5 5.5Z",
    "skip_next": "M18 6v12 M6 6.5l8.5 5.5L6 17.5Z",
    "shuffle": "M3 7h3c5 0 7 10 12 10h3 M3 17h3c2 0 3.4-1.4 4.4-3.3 M13.6 10.3C14.6 8.4 16 7 18 7h3 "
               + "M18.5 4.5L21 7l-2.5 2.5 M18.5 14.5L21 17l-2.5 2.5",
    "repeat": "M4 12V9a2 2 0 0 1 2-2h13 M16.5 4.5L19 7l-2.5 2.5 M20 12v3a2 2 0 0 1-2 2H5 M7.5 19.5L5 17l2.5-2.5",
    "repeat_one": "M4 12V9a2 2 0 0 1 2-2h13 M16.5 4.5L19 7l-2.5 2.5 M20 12v3a2 2 0 0 1-2 2H5 "
                  + "M7.5 19.5L5 17l2.5-2.5 M11 11l1.2-1v4.5",
    "queue_music": "M4 6h12 M4 10h12 M4 14h7 M18 6v10 M18 16a2 2 0 1 1-4 0a2 2 0 1 1 4 0Z",
    "playlist_add": "M4 6h12 M4 10h12 M4 14h8 M18 12v8 M14 16h8",
    "queue_play_next": "M4 6h12 M4 10h12 M4 14h6 M14 13.5l6 3.5l-6 3.5Z",
    "volume_up": "M4 9.5h3.5L12 6v12l-4.5-3.5H4Z M15.5 9.5a3.5 3.5 0 0 1 0 5 M18 7a7 7 0 0 1 0 10",
    "volume_off": "M4 9.5h3.5L12 6v12l-4.5-3.5H4Z M15.5 9.5l5 5 M20.5 9.5l-5 5",
    // Solid shapes, drawn filled.
    "play_solid": "M8 5v14l11-7Z",
    "pause_solid": "M6 5h4v14H6Z M14 5h4v14h-4Z"
};

function path(name) {
    return paths[name] !== undefined ? paths[name] : "";
}
