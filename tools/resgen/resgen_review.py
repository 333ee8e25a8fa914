"""Review pages: contact sheets of the strips (one page or more per theme)
and a listing of the sounds.

contact_sheet_<theme>[_<n>].png: every strip of the theme, each frame in its
grid cell as the engine cuts it, over a checkerboard so transparency shows,
labelled with the strip's name, grid and frame size. Pages stay within
4096 pixels a side; big strips are shown scaled down (the label says so).
sounds.txt: name, family, duration, loudness, RMS and peak level and dominant
band.
"""

import io
import math
import os

import cairo
import numpy as np
from PIL import Image

PAGE = 4096
LABEL = 34
GAP = 16
MAX_CELL = 380   # a strip picture is scaled to at most this many pixels a side per frame


def _checker(ctx, x, y, w, h, step=8):
    ctx.rectangle(x, y, w, h)
    ctx.set_source_rgb(0.8, 0.8, 0.8)
    ctx.fill()
    ctx.set_source_rgb(0.62, 0.62, 0.62)
    for j in range(int(h // step) + 1):
        for i in range(int(w // step) + 1):
            if (i + j) % 2:
                ctx.rectangle(x + i * step, y + j * step, min(step, w - i * step), min(step, h - j * step))
    ctx.fill()


def _layout(items):
    """Rows of items placed left to right within the page width."""
    pages, page, x, y, row_h = [], [], GAP, GAP, 0
    for item in items:
        w, h = item['box']
        if x + w + GAP > PAGE:
            x, y, row_h = GAP, y + row_h + GAP, 0
        if y + h + GAP > PAGE and page:
            pages.append(page)
            page, x, y, row_h = [], GAP, GAP, 0
        page.append((item, x, y))
        x += w + GAP
        row_h = max(row_h, h)
    if page:
        pages.append(page)
    return pages


def _pages(manifest, sizes, theme):
    """The laid-out pages of a theme's strips: [[(item, x, y)]]."""
    items = []
    for strip in manifest.strips:
        if strip.theme != theme:
            continue
        w, h = sizes[strip.name][:2]
        # Small frames are enlarged (whole steps) so their detail shows.
        scale = min(1.0, MAX_CELL / max(w, h)) if max(w, h) > 120 else float(max(1, min(3, 150 // max(w, h))))
        cw, ch = max(1, int(w * scale)), max(1, int(h * scale))
        gw, gh = cw * strip.columns + (strip.columns - 1) * 2, ch * strip.rows + (strip.rows - 1) * 2
        label = f'{strip.name}  {strip.columns}x{strip.rows} {strip.frames}f  {w}x{h}' + (
            f'  (at {scale:.2f})' if scale != 1 else '')
        items.append({'strip': strip, 'scale': scale, 'cell': (cw, ch), 'grid': (gw, gh), 'label': label,
                      'box': (max(gw, 9 * len(label) + 8), gh + LABEL)})
    return _layout(items)


def sheet_pages(manifest, sizes):
    """[(theme, page number)] of every contact-sheet page, each made on its
    own by contact_sheet()."""
    return [(theme, number) for theme in sorted({s.theme for s in manifest.strips})
            for number in range(len(_pages(manifest, sizes, theme)))]


def sheet_name(theme, number):
    return f'contact_sheet_{theme}' + (f'_{number + 1}' if number else '') + '.png'


def contact_sheet(manifest, sizes, pictures, theme, number):
    """(file name, PNG bytes) of a contact-sheet page; `pictures` holds the
    PNG bytes of at least the theme's strips."""
    from resgen_image import png_from_array, to_rgba
    page = _pages(manifest, sizes, theme)[number]
    width = max(x + it['box'][0] for it, x, y in page) + GAP
    height = max(y + it['box'][1] for it, x, y in page) + GAP
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(0.16, 0.17, 0.2)
    ctx.paint()
    for it, x, y in page:
        strip, (cw, ch) = it['strip'], it['cell']
        ctx.select_font_face('DejaVu Sans', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        ctx.set_font_size(15)
        ctx.set_source_rgb(1, 1, 1)
        ctx.move_to(x, y + 22)
        ctx.show_text(it['label'])
        picture = cairo.ImageSurface.create_from_png(io.BytesIO(pictures[strip.name]))
        w, h = sizes[strip.name][:2]
        for r in range(strip.rows):
            for c in range(strip.columns):
                cx, cy = x + c * (cw + 2), y + LABEL + r * (ch + 2)
                _checker(ctx, cx, cy, cw, ch)
                ctx.save()
                ctx.rectangle(cx, cy, cw, ch)
                ctx.clip()
                ctx.translate(cx, cy)
                ctx.scale(it['scale'], it['scale'])
                ctx.set_source_surface(picture, -c * w, -r * h)
                ctx.paint()
                ctx.restore()
                # Frame numbers as the engine counts them: rows from the bottom.
                index = (strip.rows - 1 - r) * strip.columns + c
                ctx.set_font_size(12)
                ctx.set_source_rgba(0, 0, 0, 0.7)
                ctx.rectangle(cx, cy, 22, 15)
                ctx.fill()
                ctx.set_source_rgb(1, 1, 0.4) if index < strip.frames else ctx.set_source_rgb(1, 0.4, 0.4)
                ctx.move_to(cx + 2, cy + 12)
                ctx.show_text(str(index))
    surface.flush()
    return sheet_name(theme, number), png_from_array(to_rgba(surface), 3)


def _bands(x):
    """Octave bands 43 Hz to 11 kHz: energy share of each."""
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / 22050)
    edges = [43 * 2 ** k for k in range(9)]
    shares = []
    for lo, hi in zip(edges[:-1], edges[1:]):
        shares.append(spectrum[(freqs >= lo) & (freqs < hi)].sum())
    total = sum(shares) or 1.0
    return [s / total for s in shares], edges


LISTING_HEADER = '# name | family | seconds | loudness dB | RMS dBFS | peak dBFS | dominant band (Hz)'


def sound_line(sound, data):
    """The listing's line of a sound from its wave file's bytes."""
    from resgen_sounds import loudness
    x = np.frombuffer(data[44:], '<i2').astype(np.float64) / 32768
    rms = 20 * math.log10(max(1e-9, float(np.sqrt(np.mean(x * x)))))
    peak = 20 * math.log10(max(1e-9, float(np.max(np.abs(x)))))
    shares, edges = _bands(x)
    k = int(np.argmax(shares))
    return (f'{sound.path} | {sound.family} | {len(x) / 22050:.2f} | {loudness(x):.1f} | {rms:.1f} | {peak:.1f} | '
            f'{edges[k]}-{edges[k + 1]}')


def sound_listing(manifest, lines):
    """sounds.txt from {path: line}, in the manifest's order."""
    text = [LISTING_HEADER] + [lines[s.path] for s in manifest.sounds if s.path in lines]
    return ('\n'.join(text) + '\n').encode('utf-8')
