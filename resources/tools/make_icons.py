#!/usr/bin/env python3
"""Draws every picture of the embedded resources.

All art is generated here, so it stays consistent: one stroke weight, one
palette of state colours, one grid. SVG entries are written as they are; a
PNG entry is written as an SVG under <out>/_raster/ with the pixel size in its
name and rendered to PNG by lnvo3_rasterize at build time.

  make_icons.py --list            print the resource paths (one a line)
  make_icons.py --out DIR         write the pictures under DIR/icons/...
"""

import argparse
import math
import os
import sys

# -- palette -----------------------------------------------------------------
# Grey glyphs on the dark UI; the accent marks what is selected or active.
IDLE = "#ababab"
HOVER = "#e5e5e5"
ACCENT = "#8cbcda"
DOWN = "#688fa7"
INACTIVE = "#555555"
DARK = "#1b1b1b"
PANEL = "#333333"
LINE = "#444444"

STATE_COLOURS = {
    "idle": IDLE, "default": IDLE, "off": IDLE, "normal": IDLE,
    "hover": HOVER, "hovered": HOVER,
    "selected": ACCENT, "active": ACCENT, "on": ACCENT, "focused": ACCENT, "focus": ACCENT,
    "down": DOWN, "pressed": DOWN, "onpressed": DOWN,
    "inactive": INACTIVE, "innactive": INACTIVE, "disabled": INACTIVE, "disable": INACTIVE,
}

STATE_WORDS = sorted(STATE_COLOURS, key=len, reverse=True)


def split_state(stem):
    """'rotate_left_hover' -> ('rotate_left', 'hover'); no state -> (stem, 'idle')."""
    for word in STATE_WORDS:
        for sep in ("_", "-"):
            if stem.endswith(sep + word):
                return stem[: -len(word) - 1], word
    return stem, "idle"


def svg(w, h, body, vb=None):
    vb = vb or f"0 0 {w} {h}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">'
            f"{body}</svg>\n")


def stroke(c, w=1.6):
    return f'fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"'


# -- glyphs on a 24 x 24 grid ------------------------------------------------
def g_folder(c):
    return f'<path d="M3 7 h6 l2 2 h10 v10 h-18 z" {stroke(c)}/>'


def g_save(c):
    return (f'<path d="M5 4 h11 l3 3 v13 h-14 z" {stroke(c)}/>'
            f'<path d="M8 4 v5 h7 v-5 M8 20 v-6 h8 v6" {stroke(c)}/>')


def g_compare(c):
    return (f'<rect x="3" y="6" width="18" height="12" {stroke(c)}/>'
            f'<path d="M12 4 v16" {stroke(c)}/><path d="M12 6 h9 v12 h-9 z" fill="{c}" opacity="0.45"/>')


def g_fit(c):
    return (f'<rect x="6" y="7" width="12" height="10" {stroke(c)}/>'
            f'<path d="M3 8 v-5 h5 M16 3 h5 v5 M21 16 v5 h-5 M8 21 h-5 v-5" {stroke(c)}/>')


def g_full(c):
    return (f'<rect x="3" y="4" width="18" height="16" rx="1.5" {stroke(c)}/>'
            f'<path d="M8 9 v7 M15 9 v7 M7 10 l1 -1 M14 10 l1 -1" {stroke(c)}/>'
            f'<circle cx="11.5" cy="11" r="0.9" fill="{c}"/><circle cx="11.5" cy="14.5" r="0.9" fill="{c}"/>')


def g_grid(c):
    return (f'<rect x="3" y="3" width="18" height="18" {stroke(c)}/>'
            f'<path d="M9 3 v18 M15 3 v18 M3 9 h18 M3 15 h18" {stroke(c, 1.0)}/>')


def g_rotate(c, left=True):
    if left:
        return (f'<path d="M7 9 a7 7 0 1 1 -1 7" {stroke(c)}/>'
                f'<path d="M3 5 l4 4.5 l4.5 -3" {stroke(c)}/>')
    return (f'<path d="M17 9 a7 7 0 1 0 1 7" {stroke(c)}/>'
            f'<path d="M21 5 l-4 4.5 l-4.5 -3" {stroke(c)}/>')


def g_single(c):
    return f'<rect x="4" y="5" width="16" height="14" rx="1" {stroke(c)}/>'


def g_split(c):
    return (f'<rect x="2.5" y="6" width="8.5" height="12" rx="1" {stroke(c)}/>'
            f'<rect x="13" y="6" width="8.5" height="12" rx="1" {stroke(c)}/>')


def g_sort(c):
    return (f'<path d="M4 6 h10 M4 11 h7 M4 16 h4" {stroke(c)}/>'
            f'<path d="M18 5 v14 M15 16 l3 3 l3 -3" {stroke(c)}/>')


def g_fullscreen(c):
    return f'<path d="M3 9 v-6 h6 M15 3 h6 v6 M21 15 v6 h-6 M9 21 h-6 v-6" {stroke(c)}/>'


def g_fullscreenclose(c):
    return f'<path d="M9 3 v6 h-6 M21 9 h-6 v-6 M15 21 v-6 h6 M3 15 h6 v6" {stroke(c)}/>'


def g_browser(c):
    return "".join(f'<rect x="{x}" y="{y}" width="7" height="7" rx="1" {stroke(c)}/>'
                   for x in (3.5, 13.5) for y in (3.5, 13.5))


def g_chevron(c, right=True):
    return f'<path d="{"M9 5 l7 7 l-7 7" if right else "M15 5 l-7 7 l7 7"}" {stroke(c, 2)}/>'


def g_info(c):
    return (f'<circle cx="12" cy="12" r="9" {stroke(c)}/>'
            f'<path d="M12 11 v6" {stroke(c, 2)}/><circle cx="12" cy="7.5" r="1.2" fill="{c}"/>')


def g_settings(c):
    teeth = "".join(
        f'<rect x="10.6" y="1.8" width="2.8" height="4" rx="0.6" fill="{c}" transform="rotate({a} 12 12)"/>'
        for a in range(0, 360, 45))
    return teeth + f'<circle cx="12" cy="12" r="6" {stroke(c, 2.2)}/><circle cx="12" cy="12" r="2" fill="{c}"/>'


def g_clock(c):
    return f'<circle cx="12" cy="12" r="8.5" {stroke(c)}/><path d="M12 7 v5 l3.5 2.5" {stroke(c)}/>'


def g_close(c):
    return f'<path d="M6 6 l12 12 M18 6 l-12 12" {stroke(c, 1.8)}/>'


def g_maximize(c):
    return f'<rect x="6" y="6" width="12" height="12" {stroke(c)}/>'


def g_minimize(c):
    return f'<path d="M6 17 h12" {stroke(c, 1.8)}/>'


def g_restore(c):
    return (f'<rect x="5" y="9" width="10" height="10" {stroke(c)}/>'
            f'<path d="M9 9 v-4 h10 v10 h-4" {stroke(c)}/>')


def g_crop(c):
    return f'<path d="M7 2 v15 h15 M2 7 h15 v15" {stroke(c, 1.8)}/>'


def g_tiltshift(c):
    return (f'<path d="M2 8 h20 M2 16 h20" {stroke(c)}/>'
            f'<path d="M2 4 h20 M2 20 h20" {stroke(c, 1.0)} opacity="0.5"/>'
            f'<circle cx="12" cy="12" r="1.6" fill="{c}"/>')


def g_horizon(c, vertical=False):
    body = (f'<path d="M2 15 l20 -6" {stroke(c, 1.8)}/><path d="M2 12 h20" {stroke(c, 1.0)} stroke-dasharray="2 2"/>')
    return f'<g transform="rotate(90 12 12)">{body}</g>' if vertical else body


def g_perspective(c, mode):
    if mode == "verticals":
        return (f'<path d="M7 4 l-3 16 M17 4 l3 16" {stroke(c, 1.8)}/>'
                f'<path d="M8 4 v16 M16 4 v16" {stroke(c, 1.0)} stroke-dasharray="2 2"/>')
    if mode == "horizontals":
        return (f'<path d="M4 7 l16 -3 M4 17 l16 3" {stroke(c, 1.8)}/>'
                f'<path d="M4 8 h16 M4 16 h16" {stroke(c, 1.0)} stroke-dasharray="2 2"/>')
    if mode == "4points":
        pts = [(6, 5), (18, 7), (20, 19), (4, 18)]
    else:
        pts = [(6, 5), (12, 4), (18, 7), (20, 12), (20, 19), (12, 20), (4, 18), (5, 11)]
    path = "M" + " L".join(f"{x} {y}" for x, y in pts) + " Z"
    dots = "".join(f'<circle cx="{x}" cy="{y}" r="1.7" fill="{c}"/>' for x, y in pts)
    return f'<path d="{path}" {stroke(c, 1.2)}/>' + dots


def g_volume(c, diagonal):
    if diagonal:
        return (f'<rect x="4" y="4" width="16" height="16" {stroke(c, 1.0)}/>'
                f'<path d="M7 7 l4 4 M17 7 l-4 4 M7 17 l4 -4 M17 17 l-4 -4" {stroke(c)}/>'
                f'<path d="M7 10 v-3 h3 M14 7 h3 v3 M7 14 v3 h3 M17 14 v3 h-3" {stroke(c)}/>')
    return (f'<rect x="4" y="4" width="16" height="16" {stroke(c, 1.0)}/>'
            f'<path d="M6 12 h12 M12 6 v12" {stroke(c)}/>'
            f'<path d="M8 10 l-2 2 l2 2 M16 10 l2 2 l-2 2 M10 8 l2 -2 l2 2 M10 16 l2 2 l2 -2" {stroke(c)}/>')


def g_double(c, right):
    d = "M6 6 l6 6 l-6 6 M12 6 l6 6 l-6 6" if right else "M18 6 l-6 6 l6 6 M12 6 l-6 6 l6 6"
    return f'<path d="{d}" {stroke(c, 1.8)}/>'


def g_barrels(c, n, which):
    """Distortion presets drawn as one, three or four curved frames side by side."""
    out = []
    w = 20.0 / n
    for i in range(n):
        x0 = 2 + i * w + 0.8
        x1 = 2 + (i + 1) * w - 0.8
        col = c if (which == "all" or which == i) else INACTIVE
        out.append(f'<path d="M{x0} 6 Q{(x0 + x1) / 2} 3.5 {x1} 6 Q{x1 + 1.2} 12 {x1} 18 '
                   f'Q{(x0 + x1) / 2} 20.5 {x0} 18 Q{x0 - 1.2} 12 {x0} 6 Z" {stroke(c if col == c else col, 1.3)}/>')
    return "".join(out)


def g_trash(c):
    return (f'<path d="M4 7 h16 M9 7 v-2.5 h6 v2.5 M6.5 7 l1 13 h9 l1 -13" {stroke(c)}/>'
            f'<path d="M10.5 10.5 v6.5 M13.5 10.5 v6.5" {stroke(c, 1.2)}/>')


def g_camera(c):
    return (f'<path d="M3 8 h4 l2 -3 h6 l2 3 h4 v11 h-18 z" {stroke(c)}/>'
            f'<circle cx="12" cy="13" r="3.5" {stroke(c)}/>')


def g_lens(c):
    return (f'<circle cx="12" cy="12" r="8.5" {stroke(c)}/><circle cx="12" cy="12" r="5" {stroke(c, 1.1)}/>'
            f'<circle cx="12" cy="12" r="1.6" fill="{c}"/>')


def g_image(c):
    return (f'<rect x="3" y="5" width="18" height="14" rx="1" {stroke(c)}/>'
            f'<path d="M3 17 l5 -5 l4 4 l3 -3 l6 6" {stroke(c)}/><circle cx="16" cy="9" r="1.6" fill="{c}"/>')


def g_manual(c):
    return (f'<path d="M5 6 h14 M5 12 h14 M5 18 h14" {stroke(c, 1.2)}/>'
            f'<circle cx="9" cy="6" r="2" fill="{c}"/><circle cx="15" cy="12" r="2" fill="{c}"/>'
            f'<circle cx="7" cy="18" r="2" fill="{c}"/>')


def g_download(c):
    return f'<path d="M12 4 v11 M7 10 l5 5 l5 -5 M5 19 h14" {stroke(c, 1.8)}/>'


def g_update(c):
    return (f'<path d="M18.5 10 a7 7 0 0 0 -12.5 -2 M5.5 14 a7 7 0 0 0 12.5 2" {stroke(c, 1.8)}/>'
            f'<path d="M19 4 v6 h-6 M5 20 v-6 h6" {stroke(c, 1.8)}/>')


def g_ok(c):
    return f'<path d="M5 12.5 l4.5 4.5 l9.5 -10" {stroke(c, 2.2)}/>'


def g_reset(c):
    return (f'<path d="M6 12 a6 6 0 1 0 2 -4.5" {stroke(c, 1.6)}/>'
            f'<path d="M7 3.5 v4.5 h4.5" {stroke(c, 1.6)}/>')


def g_options(c, show):
    d = "M6 9 l6 6 l6 -6" if show else "M6 15 l6 -6 l6 6"
    return f'<path d="{d}" {stroke(c, 1.8)}/>'


def g_palette_toggle(c, show):
    d = "M14 6 l-6 6 l6 6" if show else "M10 6 l6 6 l-6 6"
    return f'<path d="M19 4 v16" {stroke(c, 1.2)}/><path d="{d}" {stroke(c, 1.8)}/>'


GLYPHS = {
    "folder": g_folder, "save": g_save, "compare": g_compare, "fit": g_fit, "full": g_full,
    "grid": g_grid, "rotate_left": lambda c: g_rotate(c, True), "rotate_right": lambda c: g_rotate(c, False),
    "single_view": g_single, "split": g_split, "sort": g_sort,
    "windows_fullscreen": g_fullscreen, "windows_fullscreenclose": g_fullscreenclose,
    "backtobrowser": g_browser, "next_arrow": lambda c: g_chevron(c, True),
    "previous_arrow": lambda c: g_chevron(c, False),
    "info": g_info, "settings": g_settings, "image_browser": g_browser, "recent_files": g_clock,
    "windows_close": g_close, "windows_maximize": g_maximize, "windows_minimize": g_minimize,
    "windows_restoredown": g_restore, "popup_close": g_close, "progress_stop_button": g_close,
    "crop": g_crop, "tilshift": g_tiltshift,
    "horizon_horizontal": lambda c: g_horizon(c, False), "horizon_vertical": lambda c: g_horizon(c, True),
    "perspective_4points": lambda c: g_perspective(c, "4points"),
    "perspective_8points": lambda c: g_perspective(c, "8points"),
    "perspective_horizontals": lambda c: g_perspective(c, "horizontals"),
    "perspective_verticals": lambda c: g_perspective(c, "verticals"),
    "volume_deformation_diagonal": lambda c: g_volume(c, True),
    "volume_deformation_HV": lambda c: g_volume(c, False),
    "button_icon_double_left": lambda c: g_double(c, False),
    "button_icon_double_right": lambda c: g_double(c, True),
    "button_icon_single": lambda c: g_barrels(c, 1, "all"),
    "button_label_single": lambda c: g_barrels(c, 1, "all"),
    "button_label_triple_left": lambda c: g_barrels(c, 3, 0),
    "button_label_triple_center": lambda c: g_barrels(c, 3, 1),
    "button_label_triple_right": lambda c: g_barrels(c, 3, 2),
    "button_label_quad_left": lambda c: g_barrels(c, 4, 0),
    "button_label_quad_center": lambda c: g_barrels(c, 4, 1),
    "button_label_quad_right": lambda c: g_barrels(c, 4, 3),
    "delete": g_trash, "distortion_camera": g_camera, "distortion_lense": g_lens,
    "distortion_image": g_image, "distortion_manual": g_manual,
    "distortion_download": g_download, "distortion_folder": g_folder,
    "distortion_update": g_update, "distortion_ok": g_ok,
    "local_reset": g_reset,
    "hide-options": lambda c: g_options(c, False), "show-options": lambda c: g_options(c, True),
    "palette_hide": lambda c: g_palette_toggle(c, False), "palette_show": lambda c: g_palette_toggle(c, True),
}


def glyph_icon(name, colour, size=24, backdrop=None):
    body = GLYPHS[name](colour)
    if backdrop:
        body = f'<rect x="0.5" y="0.5" width="23" height="23" rx="4" fill="{backdrop}"/>' + body
    return svg(size, size, body, "0 0 24 24")


# -- pictures that are not plain glyphs --------------------------------------
def checkbox(checked, state, size=15):
    border = {"idle": "#777777", "hover": HOVER, "pressed": DOWN, "disabled": "#444444",
              "focus": ACCENT}[state]
    fill = "#2a2a2a" if state != "pressed" else "#202020"
    body = f'<rect x="0.5" y="0.5" width="14" height="14" rx="2.5" fill="{fill}" stroke="{border}"/>'
    if checked:
        mark = INACTIVE if state == "disabled" else ACCENT
        body += f'<path d="M3.5 7.8 l2.7 2.7 l5.3 -6" {stroke(mark, 1.9)}/>'
    return svg(size, size, body)


def palette_check(on, colour, size=15):
    body = f'<rect x="0.75" y="0.75" width="13.5" height="13.5" rx="3" fill="none" stroke="{colour}" stroke-width="1.3"/>'
    if on:
        body += f'<path d="M3.8 7.8 l2.5 2.5 l5 -5.6" {stroke(colour, 1.8)}/>'
    return svg(size, size, body)


def radio(on):
    body = f'<circle cx="7.5" cy="7.5" r="6.5" fill="#2a2a2a" stroke="#777777"/>'
    if on:
        body += f'<circle cx="7.5" cy="7.5" r="3.3" fill="{ACCENT}"/>'
    return svg(15, 15, body)


def triangle(open_, colour):
    d = "M2.5 4.5 h9 l-4.5 6 z" if open_ else "M4.5 2.5 v9 l6 -4.5 z"
    return svg(14, 14, f'<path d="{d}" fill="{colour}"/>')


def switch(on, hover):
    track = ACCENT if on else "#555555"
    if hover:
        track = "#a6cde5" if on else "#6a6a6a"
    knob_x = 12 if on else 5
    return svg(17, 10, f'<rect x="0.5" y="0.5" width="16" height="9" rx="4.5" fill="{track}"/>'
                       f'<circle cx="{knob_x}" cy="5" r="3.5" fill="#eeeeee"/>')


def slider_handle(white, state):
    base = {"idle": "#d8d8d8", "hover": "#ffffff", "down": ACCENT} if white else \
        {"idle": "#9a9a9a", "hover": HOVER, "down": ACCENT}
    edge = "#777777" if white else "#222222"
    return svg(7, 19, f'<rect x="0.5" y="0.5" width="6" height="18" rx="2" fill="{base[state]}" stroke="{edge}"/>'
                      f'<path d="M3.5 5 v9" stroke="{edge}" stroke-width="1" opacity="0.6"/>')


def arrow_small(direction, colour, w=15, h=15, back=None):
    cx, cy = w / 2, h / 2
    pts = {"up": f"M{cx - 3.5} {cy + 2} L{cx} {cy - 2} L{cx + 3.5} {cy + 2}",
           "down": f"M{cx - 3.5} {cy - 2} L{cx} {cy + 2} L{cx + 3.5} {cy - 2}",
           "left": f"M{cx + 2} {cy - 3.5} L{cx - 2} {cy} L{cx + 2} {cy + 3.5}",
           "right": f"M{cx - 2} {cy - 3.5} L{cx + 2} {cy} L{cx - 2} {cy + 3.5}"}[direction]
    body = f'<rect width="{w}" height="{h}" fill="{back}"/>' if back else ""
    return svg(w, h, body + f'<path d="{pts}" {stroke(colour, 1.6)}/>')


def scroll_grip(horizontal, hover):
    colour = "#8a8a8a" if hover else "#6e6e6e"
    if horizontal:
        return svg(30, 13, f'<rect x="0.5" y="2.5" width="29" height="8" rx="4" fill="{colour}"/>')
    return svg(13, 30, f'<rect x="2.5" y="0.5" width="8" height="29" rx="4" fill="{colour}"/>')


def shadow_piece(kind, size=12, strength=0.55):
    """One piece of a soft drop shadow: an edge strip or a corner square."""
    s = size
    grad = {
        "top": ('x1="0" y1="1" x2="0" y2="0"', s, s),
        "bottom": ('x1="0" y1="0" x2="0" y2="1"', s, s),
        "left": ('x1="1" y1="0" x2="0" y2="0"', s, s),
        "right": ('x1="0" y1="0" x2="1" y2="0"', s, s),
    }
    if kind in grad:
        coords, w, h = grad[kind]
        return svg(w, h, f'<defs><linearGradient id="g" {coords}><stop offset="0" stop-color="#000" '
                         f'stop-opacity="{strength}"/><stop offset="1" stop-color="#000" stop-opacity="0"/>'
                         f'</linearGradient></defs><rect width="{w}" height="{h}" fill="url(#g)"/>')
    cx = 0 if "right" in kind else s
    cy = 0 if "bottom" in kind else s
    return svg(s, s, f'<defs><radialGradient id="g" cx="{cx}" cy="{cy}" r="{s}" gradientUnits="userSpaceOnUse">'
                     f'<stop offset="0" stop-color="#000" stop-opacity="{strength}"/>'
                     f'<stop offset="1" stop-color="#000" stop-opacity="0"/></radialGradient></defs>'
                     f'<rect width="{s}" height="{s}" fill="url(#g)"/>')


def frame_border(colour, w=20, h=20, radius=4, fill="none", width=1):
    o = width / 2
    return svg(w, h, f'<rect x="{o}" y="{o}" width="{w - width}" height="{h - width}" rx="{radius}" '
                     f'fill="{fill}" stroke="{colour}" stroke-width="{width}"/>')


def cursor_arrow(kind):
    """Double-headed arrows, white with a dark outline, drawn on 23 x 24."""
    shapes = {
        "horizontal": "M2 12 l5 -5 v3 h9 v-3 l5 5 l-5 5 v-3 h-9 v3 z",
        "vertical": "M11.5 2 l5 5 h-3 v10 h3 l-5 5 l-5 -5 h3 v-10 h-3 z",
        "diagonal_left": "M4 4 h7 l-2.5 2.5 l8 8 l2.5 -2.5 v7 h-7 l2.5 -2.5 l-8 -8 l-2.5 2.5 z",
        "diagonal_right": "M19 4 v7 l-2.5 -2.5 l-8 8 l2.5 2.5 h-7 v-7 l2.5 2.5 l8 -8 l-2.5 -2.5 z",
        "square": "M11.5 2 l4 4 h-2.5 v4.5 h4.5 v-2.5 l4 4 l-4 4 v-2.5 h-4.5 v4.5 h2.5 l-4 4 l-4 -4 h2.5 "
                  "v-4.5 h-4.5 v2.5 l-4 -4 l4 -4 v2.5 h4.5 v-4.5 h-2.5 z",
    }
    if kind.startswith("rotation"):
        top = kind.endswith("top")
        arc = "M4 14 A8 8 0 0 1 19 14" if top else "M4 10 A8 8 0 0 0 19 10"
        heads = ("M1.5 11 l2.5 4.5 l4 -3" if top else "M1.5 13 l2.5 -4.5 l4 3") + \
                (" M21.5 11 l-2.5 4.5 l-4 -3" if top else " M21.5 13 l-2.5 -4.5 l-4 3")
        body = (f'<path d="{arc} {heads}" fill="none" stroke="#111" stroke-width="4" stroke-linecap="round" '
                f'stroke-linejoin="round"/><path d="{arc} {heads}" {stroke("#ffffff", 1.8)}/>')
        return svg(23, 24, body)
    d = shapes[kind]
    return svg(23, 24, f'<path d="{d}" fill="#ffffff" stroke="#111111" stroke-width="1.2" stroke-linejoin="round"/>')


def hand_cursor(closed):
    fingers = "" if closed else "".join(
        f'<rect x="{x}" y="{y}" width="3" height="9" rx="1.5" fill="#fff" stroke="#111" stroke-width="1"/>'
        for x, y in ((6, 3), (9.5, 2), (13, 3), (16.5, 5)))
    palm_top = 11 if closed else 9
    body = fingers + (f'<path d="M5 {palm_top} h15 v5 q0 6 -6 6 h-3 q-5 0 -7 -6 l-2 -4 q1 -2 3 0 z" '
                      f'fill="#fff" stroke="#111" stroke-width="1"/>')
    if closed:
        body += f'<path d="M8 {palm_top} v3 M11.5 {palm_top} v3 M15 {palm_top} v3" stroke="#111" stroke-width="1"/>'
    return svg(24, 24, body)


def zoom_cursor(plus):
    sign = "M6.5 10 h7 M10 6.5 v7" if plus else "M6.5 10 h7"
    return svg(24, 24, f'<circle cx="10" cy="10" r="7" fill="#ffffff" fill-opacity="0.15" stroke="#111" stroke-width="3.2"/>'
                       f'<circle cx="10" cy="10" r="7" fill="none" stroke="#fff" stroke-width="1.6"/>'
                       f'<path d="M15 15 l6 6" stroke="#111" stroke-width="4.5" stroke-linecap="round"/>'
                       f'<path d="M15 15 l6 6" stroke="#fff" stroke-width="2.4" stroke-linecap="round"/>'
                       f'<path d="{sign}" stroke="#fff" stroke-width="1.8" stroke-linecap="round"/>')


def mouse_cursor():
    return svg(24, 24, '<path d="M5 2 v17 l4.5 -4 l3 6.5 l2.5 -1.2 l-3 -6.3 h6 z" fill="#fff" stroke="#111" '
                       'stroke-width="1.2" stroke-linejoin="round"/>')


def line_point(state):
    fill = {"idle": "#ffffff", "hover": ACCENT, "focused": ACCENT, "pressed": DOWN}[state]
    ring = "#ffffff" if state == "focused" else "#111111"
    width = 2 if state == "focused" else 1.2
    return svg(13, 13, f'<circle cx="6.5" cy="6.5" r="5" fill="{fill}" fill-opacity="0.85" stroke="{ring}" '
                       f'stroke-width="{width}"/><circle cx="6.5" cy="6.5" r="1.2" fill="#111"/>')


def message_icon(kind, dark):
    """Symbols of the message boxes, 48 x 48; the dark ones sit on the white box."""
    colour = {"alert": "#d9822b", "info": DOWN, "question_mark": DOWN}[kind]
    fg = "#ffffff"
    if kind == "alert":
        shape = (f'<path d="M24 4 L45 42 H3 Z" fill="{colour if dark else "none"}" stroke="{colour}" '
                 f'stroke-width="2.5" stroke-linejoin="round"/>')
        mark = (f'<path d="M24 17 v13" stroke="{fg if dark else colour}" stroke-width="4" stroke-linecap="round"/>'
                f'<circle cx="24" cy="36" r="2.4" fill="{fg if dark else colour}"/>')
    else:
        shape = f'<circle cx="24" cy="24" r="20" fill="{colour if dark else "none"}" stroke="{colour}" stroke-width="2.5"/>'
        ink = fg if dark else colour
        if kind == "info":
            mark = (f'<path d="M24 21 v14" stroke="{ink}" stroke-width="4" stroke-linecap="round"/>'
                    f'<circle cx="24" cy="14" r="2.6" fill="{ink}"/>')
        else:
            mark = (f'<path d="M17.5 18 a6.5 6.5 0 1 1 9.5 5.8 q-3 1.6 -3 4.7 v1.5" fill="none" stroke="{ink}" '
                    f'stroke-width="4" stroke-linecap="round"/><circle cx="24" cy="36.5" r="2.6" fill="{ink}"/>')
    return svg(48, 48, shape + mark)


# Letters of the maker's word mark, as strokes on a 10 x 14 cell.
LETTERS = {
    "O": "M5 1 a4.2 6 0 1 0 0.01 0 z",
    "R": "M1 13 V1 h5 a3.3 3.3 0 0 1 0 6.6 h-5 M5.5 7.6 L9 13",
    "V": "M1 1 L5 13 L9 1",
    "A": "M1 13 L5 1 L9 13 M2.6 8.5 h4.8",
    "N": "M1 13 V1 L9 13 V1",
    "E": "M9 1 H1 V13 H9 M1 7 H7",
    "L": "M1 1 V13 H9",
    "3": "M1.5 2 h6.5 l-4 4.5 a3.4 3.4 0 1 1 -3.5 5",
}


def word_mark(text, colour, height):
    scale = height / 16.0
    cell = 12.5
    parts = []
    for i, ch in enumerate(text):
        parts.append(f'<path transform="translate({1 + i * cell} 1)" d="{LETTERS[ch]}" '
                     f'{stroke(colour, 1.6)}/>')
    w = math.ceil((len(text) * cell + 1) * scale)
    h = math.ceil(height)
    return svg(w, h, f'<g transform="scale({scale})">{"".join(parts)}</g>')


def app_logo(w, h=None):
    """The application mark: a tilted frame straightened into a true rectangle."""
    h = h or w
    body = (f'<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3a3f44"/>'
            f'<stop offset="1" stop-color="#1e2124"/></linearGradient></defs>'
            f'<rect x="4" y="4" width="120" height="120" rx="26" fill="url(#bg)" stroke="#55595e" stroke-width="2"/>'
            f'<path d="M30 34 L98 26 L104 100 L24 94 Z" fill="none" stroke="#6e7479" stroke-width="5" '
            f'stroke-linejoin="round" stroke-dasharray="10 7"/>'
            f'<rect x="34" y="38" width="60" height="52" rx="3" fill="{ACCENT}" fill-opacity="0.22" '
            f'stroke="{ACCENT}" stroke-width="6"/>'
            f'<path d="M44 80 L58 62 L68 74 L74 67 L84 80" fill="none" stroke="{ACCENT}" stroke-width="5" '
            f'stroke-linejoin="round" stroke-linecap="round"/>')
    return svg(w, h, body, "0 0 128 128")


def spinner(frame):
    dots = []
    for i in range(8):
        a = math.radians(i * 45 - 90)
        opacity = 0.25 + 0.75 * (((i - frame * 3) % 8) == 0) + 0.0
        opacity = [1.0, 0.7, 0.45, 0.3, 0.25, 0.25, 0.25, 0.25][(i - frame * 3) % 8]
        dots.append(f'<circle cx="{16 + 11 * math.cos(a):.2f}" cy="{16 + 11 * math.sin(a):.2f}" r="2.8" '
                    f'fill="{HOVER}" fill-opacity="{opacity}"/>')
    return svg(32, 32, "".join(dots))


def refresh(state):
    c = {"idle": IDLE, "hover": HOVER, "focused": ACCENT, "pressed": DOWN}[state]
    return svg(16, 16, GLYPHS["distortion_update"](c).replace("<path", '<path transform="scale(0.6667)"'))


def confirm(state):
    c = {"idle": IDLE, "hover": HOVER, "active": ACCENT, "disable": INACTIVE}[state]
    return svg(22, 22, f'<circle cx="11" cy="11" r="9.5" fill="#222222" stroke="{c}" stroke-width="1.5"/>'
                       f'<path d="M6.5 11.5 l3 3 l6 -6.5" {stroke(c, 2)}/>')


def tool_line(dashed, colour, w=12, h=3):
    """One tile of a guide line; drawToolLine repeats it along the line."""
    fg_w = w / 2 if dashed else w
    return svg(w, h, f'<rect width="{w}" height="{h}" fill="#000" fill-opacity="0.35"/>'
                     f'<rect y="0.75" width="{fg_w}" height="{h - 1.5}" fill="{colour}"/>')


def guide_line(dashed, hover):
    """A correction tool line's picture, tinted at run time: the "#EEEEEE" rows
    take the chosen colour, the black row stays as a dark edge under the line.
    Solid pictures are one column wide, dashed ones a 3 px dash and a 3 px gap."""
    w, h = (6 if dashed else 1), (3 if hover else 2)
    lit = w // 2 if dashed else w
    edge = 'fill="#000"' if hover else 'fill="#000" fill-opacity="0.7"'
    return svg(w, h, f'<rect width="{lit}" height="{h - 1}" fill="#EEEEEE"/>'
                     f'<rect y="{h - 1}" width="{lit}" height="1" {edge}/>')


def tilt_button(big, hover):
    r = 9 if big else 6
    s = 2 * r + 2
    fill = HOVER if hover else "#ffffff"
    return svg(s, s, f'<circle cx="{r + 1}" cy="{r + 1}" r="{r}" fill="#111" fill-opacity="0.5"/>'
                     f'<circle cx="{r + 1}" cy="{r + 1}" r="{r - 2}" fill="{fill}" stroke="{ACCENT if hover else "#333"}" '
                     f'stroke-width="1.5"/>')


# -- the resource list ---------------------------------------------------------
def entries():
    """Yields (resource path under icons/, maker) where maker() -> (svg text, png size or None)."""
    E = []

    def add(path, text, png=None):
        E.append((path, text, png))

    def states(prefix, base, names, glyph=None, size=24, ext="svg"):
        for st in names:
            sep = "-" if "-" in base and False else "_"
            add(f"{prefix}{base}{sep}{st}.{ext}", glyph_icon(glyph or base, STATE_COLOURS[st], size))

    # icons/ itself
    add("alert.svg", message_icon("alert", True).replace('width="48" height="48"', 'width="16" height="16"'))
    add("checkmark.svg", svg(16, 16, f'<path d="M3 8.5 l3.2 3.2 l6.8 -7.4" {stroke("#5fa35f", 2.2)}/>'))
    add("image.svg", glyph_icon("distortion_image", IDLE, 16))
    add("recentFilePreview.svg", svg(120, 90, f'<rect x="0.5" y="0.5" width="119" height="89" rx="3" fill="#262626" '
                                              f'stroke="#3a3a3a"/><g transform="translate(36 21) scale(2)">'
                                              f'{GLYPHS["distortion_image"]("#555555")}</g>'))
    for name, colour, up in (("dropdown_arrow_black", "#222222", False), ("dropdown_arrow_black_up", "#222222", True),
                             ("dropdown_arrow_grey", IDLE, False), ("dropdown_arrow_grey_up", IDLE, True)):
        add(f"{name}.svg", arrow_small("up" if up else "down", colour, 10, 6))
    add("about_icon.png", app_logo(64), 64)
    add("application_icon.png", app_logo(256), 256)
    add("logo.png", app_logo(128), 128)
    add("colorPickerLabelBorder.png", frame_border("#666666", 20, 20, 3), 20)
    add("comboBox-down-arrow.png", arrow_small("down", IDLE, 12, 8), (12, 8))
    add("comboBox-down-arrow-hover.png", arrow_small("down", HOVER, 12, 8), (12, 8))
    add("comboBoxFocusBorder.png", frame_border(ACCENT, 20, 20, 4), 20)
    add("lineEditBorder.png", frame_border("#555555", 20, 20, 3, "#222222"), 20)
    add("menuSeparator.png", svg(8, 1, f'<rect width="8" height="1" fill="{LINE}"/>'), (8, 1))
    add("toolBarSeparator.png", svg(1, 24, f'<rect width="1" height="24" fill="{LINE}"/>'), (1, 24))
    add("pluginButtonHoverBorder.png", frame_border("#777777", 20, 20, 4, "#2c2c2c"), 20)
    add("pluginButtonsBorder.png", frame_border("#555555", 20, 20, 4, "#222222"), 20)
    add("toolButtonsBorder.png", frame_border("#444444", 20, 20, 4, "#222222"), 20)
    for suffix, colour, fill in (("", "#666666", "#222222"), ("Focus", ACCENT, "#222222"),
                                 ("Hover", "#888888", "#333333")):
        add(f"pushButton{suffix}Border.png", frame_border(colour, 20, 20, 4, fill), 20)
        add(f"pushButton{suffix}Border-about.png", frame_border(colour if suffix else "#aaaaaa", 20, 20, 5,
                                                                "#dddddd" if not suffix else "#e8e8e8"), 20)

    # about box
    add("aboutDialog/line-left.png", svg(2, 120, '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
                                                 f'<stop offset="0" stop-color="{ACCENT}" stop-opacity="0"/>'
                                                 f'<stop offset="0.5" stop-color="{ACCENT}"/>'
                                                 f'<stop offset="1" stop-color="{ACCENT}" stop-opacity="0"/>'
                                                 '</linearGradient></defs><rect width="2" height="120" fill="url(#g)"/>'),
        (2, 120))
    add("aboutDialog/ORVANE.png", word_mark("ORVANE", "#cfcfcf", 24), "auto")
    add("aboutDialog/LN.png", app_logo(96), 96)
    add("aboutDialog/scroll.svg", svg(11, 40, '<rect x="2" y="0.5" width="7" height="39" rx="3.5" fill="#5a5a5a"/>'))

    for opt in ("hide-options", "show-options"):
        add(f"additionalOptions/{opt}.svg", glyph_icon(opt, IDLE, 16))
        add(f"additionalOptions/{opt}-hover.svg", glyph_icon(opt, HOVER, 16))
        add(f"additionalOptions/{opt}-active.svg", glyph_icon(opt, ACCENT, 16))

    for base in ("button_icon_double_left", "button_icon_double_right"):
        states("anamorphose/", base, ("hover", "idle", "selected"), size=20)
    for base in ("volume_deformation_diagonal", "volume_deformation_HV"):
        states("anamorphose/", base, ("idle", "selected"), size=30)

    for size in (16, 32, 48, 128, 256, 512, 1024):
        add(f"app_icon/logo_{size}.png", app_logo(size), size)
    # The 96 entry has always been the 128 x 121 rendering; the icon lists its real size.
    add("app_icon/logo_96.png", app_logo(128, 121), (128, 121))

    for st, c in (("default", IDLE), ("hover", HOVER), ("onpressed", DOWN)):
        add(f"buttons/cancel-button-{st}.svg",
            svg(16, 16, f'<circle cx="8" cy="8" r="7" fill="{c}"/><path d="M5.2 5.2 l5.6 5.6 M10.8 5.2 l-5.6 5.6" '
                        f'{stroke("#232323", 1.6)}/>'))
    for st, c in (("down", DOWN), ("hover", "#555555"), ("idle", "#777777")):
        add(f"buttons/popup_close_{st}.svg", glyph_icon("popup_close", c, 16))
    for st, c in (("down", DOWN), ("hover", "#a33f12"), ("idle", "#777777")):
        add(f"cafDialog/progress_stop_button_{st}.svg",
            svg(16, 16, f'<circle cx="8" cy="8" r="7.5" fill="{c}"/><rect x="5" y="5" width="6" height="6" fill="#eee"/>'))

    for checked in (True, False):
        for st in ("", "_disabled", "_focus", "_hover", "_pressed"):
            name = f"checkBox/checkbox_{'check' if checked else 'uncheck'}{st}.png"
            add(name, checkbox(checked, st[1:] or "idle"), 15)
    add("checkBox/checkmark_off.svg", palette_check(False, "#777777"))
    add("checkBox/checkmark_on.svg", palette_check(True, ACCENT))
    add("checkBox/palette_checkmark_hover.svg", palette_check(False, HOVER))
    add("checkBox/palette_checkmark_off.svg", palette_check(False, IDLE))
    add("checkBox/palette_checkmark_off_innactive.svg", palette_check(False, INACTIVE))
    add("checkBox/palette_checkmark_on.svg", palette_check(True, ACCENT))
    add("checkBox/palette_checkmark_on_hover.svg", palette_check(True, "#a6cde5"))

    add("comboBox/dropdown_arrow_up.svg", arrow_small("up", IDLE, 10, 6))
    add("comboBox/dropdown_icon_down.svg", arrow_small("down", IDLE, 10, 6))

    for st, name in (("active", "-active"), ("disable", "-disable"), ("hover", "-hover"), ("idle", "")):
        add(f"confirm/tool-action-confirm{name}.png", confirm(st), 22)

    for base in ("distortion_download", "distortion_folder", "distortion_ok", "distortion_update"):
        for st, c in (("down", DOWN), ("hover", HOVER), ("idle", IDLE)):
            add(f"correctionInfo/{base}_{st}.svg", glyph_icon(base, c, 20, "#2a2a2a"))

    add("crop/crop_idle.svg", glyph_icon("crop", IDLE, 30))
    add("crop/crop_selected.svg", glyph_icon("crop", ACCENT, 30))
    # The tool bar's crop action (its icon states, in the tool bar's size).
    for suffix, colour in (("", IDLE), ("-active", ACCENT), ("-disabled", INACTIVE), ("-hover", HOVER)):
        add(f"crop/crop{suffix}.png", glyph_icon("crop", colour, 28), 28)

    for kind in ("diagonal_left", "diagonal_right", "horizontal", "square", "vertical"):
        add(f"cursors/cusors_arrow_{kind}.svg", cursor_arrow(kind))
    add("cursors/cusors_rotation_bottom.svg", cursor_arrow("rotation_bottom"))
    add("cursors/cusors_rotation_top.svg", cursor_arrow("rotation_top"))
    add("cursors/draging.png", hand_cursor(True), 24)
    add("cursors/hand.png", hand_cursor(False), 24)
    add("cursors/mouse.png", mouse_cursor(), 24)
    add("cursors/zoom-in.png", zoom_cursor(True), 24)
    add("cursors/zoom-out.png", zoom_cursor(False), 24)

    for base in ("button_icon_single", "button_label_quad_center", "button_label_quad_left", "button_label_quad_right",
                 "button_label_single", "button_label_triple_center", "button_label_triple_left",
                 "button_label_triple_right"):
        states("distortion/", base, ("hover", "idle", "selected"), size=30)
    add("distortion/button_label_single_idle_innactive.svg", glyph_icon("button_label_single", INACTIVE, 30))
    states("distortion/", "delete", ("down", "hover", "idle", "inactive"), size=16)
    add("distortion/distortion_camera.svg", glyph_icon("distortion_camera", IDLE, 24))
    add("distortion/distortion_image.svg", glyph_icon("distortion_image", IDLE, 24))
    add("distortion/distortion_lense.svg", glyph_icon("distortion_lense", IDLE, 24))
    states("distortion/", "distortion_manual", ("idle", "selected"), size=30)

    for open_ in ("closed", "open"):
        for st, c in (("down", DOWN), ("hover", HOVER), ("idle", IDLE)):
            add(f"groupBox/palette_{open_}_{st}.svg", triangle(open_ == "open", c))
    for on in ("off", "on"):
        add(f"groupBox/switch_{on}_hover.svg", switch(on == "on", True))
        add(f"groupBox/switch_{on}_idle.svg", switch(on == "on", False))

    add("handTool/hand.png", hand_cursor(False), 24)
    for base in ("horizon_horizontal", "horizon_vertical"):
        states("horizon/", base, ("active", "idle", "selected"), size=30)

    for st, name in (("focused", "-focused"), ("hover", "-hover"), ("pressed", "-pressed"), ("idle", "")):
        add(f"keystoning/line-point{name}.svg", line_point(st))
        add(f"keystoning/refresh{name}.png", refresh(st), 16)

    for base in ("image_browser", "recent_files"):
        states("leftToolBar/", base, ("down", "hover", "idle"), size=28)

    add("loupeShadow/shadow.png", svg(220, 220, '<defs><radialGradient id="g" cx="110" cy="110" r="110" '
                                                'gradientUnits="userSpaceOnUse"><stop offset="0.86" stop-color="#000" '
                                                'stop-opacity="0.6"/><stop offset="1" stop-color="#000" '
                                                'stop-opacity="0"/></radialGradient></defs>'
                                                '<circle cx="110" cy="110" r="110" fill="url(#g)"/>'), 220)

    for kind in ("alert", "info", "question_mark"):
        add(f"messagebox/{kind}_dark_icon.svg", message_icon(kind, True))
        add(f"messagebox/{kind}_icon.svg", message_icon(kind, False))
    add("messagebox/info_icon_black.svg", message_icon("info", False).replace(DOWN, "#222222"))

    for mode in ("4points", "8points", "horizontals", "verticals"):
        states("perspective/", f"perspective_{mode}", ("active", "idle", "selected"), size=30)

    for base in ("info", "settings"):
        states("plugin_bar/", base, ("down", "hover", "idle"), size=20)

    for piece in ("bottom", "left-bottom", "left-top", "left", "right-bottom", "right-top", "right", "top"):
        add(f"previewShadow/preview-shadow-{piece}.png", shadow_piece(piece.replace("-", "_"), 12, 0.6), 12)
    for frame in (1, 2, 3):
        add(f"processing/processing{frame}.png", spinner(frame - 1), 32)

    add("radioButton/radio_button_off.svg", radio(False))
    add("radioButton/radio_button_on.svg", radio(True))
    add("reportCourier/crash_icon.svg", message_icon("alert", True).replace("#d9822b", "#a33f12"))
    states("reset/", "local_reset", ("down", "hover", "idle"), size=16)

    for direction, name in (("left", "scroll-button-left"), ("right", "scroll-button-right"),
                            ("down", "scroll-down-button"), ("up", "scroll-up-button")):
        add(f"scrollBar/{name}.png", arrow_small(direction, "#bbbbbb", back="#616161"), 15)
        add(f"scrollBar/{name}-hover.png", arrow_small(direction, "#ffffff", back="#6e6e6e"), 15)
    for orient in ("horizontal", "vertical"):
        add(f"scrollBar/scroll-grip-{orient}.png", scroll_grip(orient == "horizontal", False),
            (30, 13) if orient == "horizontal" else (13, 30))
        add(f"scrollBar/scroll-grip-{orient}-hover.png", scroll_grip(orient == "horizontal", True),
            (30, 13) if orient == "horizontal" else (13, 30))

    add("secondary_windows/message-border-(corner-3px).png", frame_border("#cecece", 12, 12, 3, "#ffffff"), 12)

    for direction in ("down", "up"):
        add(f"settingsPanel/arrow-{direction}.png", arrow_small(direction, IDLE, 12, 8), (12, 8))
        add(f"settingsPanel/arrow-{direction}-hovered.png", arrow_small(direction, HOVER, 12, 8), (12, 8))
    for base in ("palette_hide", "palette_show"):
        states("settingsPanel/", base, ("down", "hover", "idle"), size=20)

    for piece in ("bottom", "left-bottom", "left-top", "left", "right-bottom", "right-top", "right"):
        add(f"shadow/shadow-{piece}.png", shadow_piece(piece.replace("-", "_"), 10, 0.5), 10)

    for colour in ("black", "white"):
        for st in ("down", "hover", "idle"):
            add(f"slider/{colour}_handle_{st}.svg", slider_handle(colour == "white", st))

    add("thumbnail/thumbnail_broken_content.svg",
        svg(64, 64, f'<rect x="8" y="12" width="48" height="40" rx="3" {stroke("#555555", 2)}/>'
                    f'<path d="M8 44 l14 -14 l10 10 l6 -6 l18 18" {stroke("#555555", 2)}/>'
                    f'<path d="M40 16 l-6 14 l8 2 l-8 16" {stroke("#a33f12", 2.4)}/>'))

    add("tiltshift/angle_tooltip_background.svg",
        svg(44, 22, '<rect x="0.5" y="0.5" width="43" height="21" rx="4" fill="#000" fill-opacity="0.65" '
                    'stroke="#777777"/>'))
    add("tiltshift/line_dash_hover.svg", guide_line(True, True))
    add("tiltshift/line_dash_idle.svg", guide_line(True, False))
    add("tiltshift/line_full_hover.svg", guide_line(False, True))
    add("tiltshift/line_full_idle.svg", guide_line(False, False))
    add("tiltshift/tilshift_idle.svg", glyph_icon("tilshift", IDLE, 30))
    add("tiltshift/tilshift_selected.svg", glyph_icon("tilshift", ACCENT, 30))
    add("tiltshift/tilt_button_big_hover.svg", tilt_button(True, True))
    add("tiltshift/tilt_button_big_idle.svg", tilt_button(True, False))
    add("tiltshift/tilt_button_small_hover.svg", tilt_button(False, True))
    add("tiltshift/tilt_button_small_idle.svg", tilt_button(False, False))
    add("tiltshift/tiltshift_line_dash.png", tool_line(True, "#ffffff"), (12, 3))
    add("tiltshift/tiltshift_line_solid.png", tool_line(False, "#ffffff"), (12, 3))

    add("tiltshift/slider/blur_button_down.svg", svg(18, 18, f'<circle cx="9" cy="9" r="8" fill="{DOWN}"/>'))
    add("tiltshift/slider/blur_button_idle.svg", svg(18, 18, f'<circle cx="9" cy="9" r="8" fill="#555555" '
                                                            f'stroke="{IDLE}"/>'))
    add("tiltshift/slider/blur_slider.svg", svg(120, 6, f'<rect x="0.5" y="1" width="119" height="4" rx="2" '
                                                        f'fill="{LINE}"/>'))
    add("tiltshift/slider/counter_background.svg", svg(34, 20, '<rect x="0.5" y="0.5" width="33" height="19" rx="3" '
                                                               'fill="#222222" stroke="#555555"/>'))
    add("tiltshift/slider/slider_drag_button_hover.svg", slider_handle(True, "hover"))
    add("tiltshift/slider/slider_drag_button_idle.svg", slider_handle(True, "idle"))

    for base in ("compare", "fit", "folder", "full", "grid", "rotate_left", "rotate_right", "save",
                 "single_view", "split"):
        states("toolbar/", base, ("hover", "idle", "inactive", "selected"), size=28)
    states("toolbar/", "sort", ("down", "hover", "idle"), size=20)
    for base in ("windows_fullscreen", "windows_fullscreenclose"):
        states("toolbar/", base, ("down", "hover", "idle"), size=28)
    for base in ("backtobrowser", "next_arrow", "previous_arrow"):
        states("toolbar/filebrowser/", base, ("hover", "idle", "inactive", "selected"), size=28)
    for base in ("windows_close", "windows_maximize", "windows_minimize", "windows_restoredown"):
        states("winTitleBar/", base, ("disabled", "down", "hover", "idle"), size=16)
    return E


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--out")
    args = ap.parse_args()
    items = entries()
    paths = [p for p, _, _ in items]
    if len(paths) != len(set(paths)):
        sys.exit("duplicate picture names")
    if args.list:
        print("\n".join("icons/" + p for p in paths))
        return
    if not args.out:
        ap.error("--out or --list")
    for path, text, png in items:
        if png:
            if png == "auto":
                size = "auto"
            elif isinstance(png, tuple):
                size = f"{png[0]}x{png[1]}"
            else:
                size = f"{png}x{png}"
            target = os.path.join(args.out, "_raster", "icons", f"{path}@{size}.svg")
        else:
            target = os.path.join(args.out, "icons", path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        tmp = target + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, target)


if __name__ == "__main__":
    main()
