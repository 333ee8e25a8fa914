"""PNG and ICO bytes from cairo surfaces, written by PIL without dates or
other varying chunks, so equal pictures give equal files."""

import io
import math

import cairo
import numpy
from PIL import Image


def to_rgba(surface):
    """Straight-alpha RGBA array (rows top to bottom) of an ARGB32 surface."""
    w, h = surface.get_width(), surface.get_height()
    stride = surface.get_stride()
    data = numpy.frombuffer(surface.get_data(), numpy.uint8).reshape(h, stride)[:, :w * 4].reshape(h, w, 4)
    rgba = data[..., [2, 1, 0, 3]]
    # Opaque and clear pixels are already straight (a clear one is all
    # zero); only the partly covered ones are divided by their alpha.
    partial = (rgba[..., 3] > 0) & (rgba[..., 3] < 255)
    if partial.any():
        pixels = rgba[partial].astype(numpy.uint32)
        a = pixels[:, 3:4]
        pixels[:, :3] = numpy.minimum(255, (pixels[:, :3] * 255 + a // 2) // a)
        rgba[partial] = pixels.astype(numpy.uint8)
    return rgba


def png_bytes(surface, level=3):
    return png_from_array(to_rgba(surface), level)


def png_from_array(rgba, level=3):
    out = io.BytesIO()
    Image.fromarray(rgba, 'RGBA').save(out, format='PNG', compress_level=level)
    return out.getvalue()


def face(size):
    """The player's face, for the icon."""
    import resgen_draw as d
    import resgen_pictures as p
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    ctx = cairo.Context(surface)
    s = size / 32.0
    ctx.scale(s, s)
    d.gear(ctx, 16, 16, 15, 12, d.MACHINE['brass'], width=1.0)
    ctx.arc(16, 17, 11, 0, 2 * math.pi)
    d.solid(ctx, d.PLAYER['body'], 1.2)
    p.draw_eyes(ctx, 16, 16, 'open', spread=5, r=3.6)
    surface.flush()
    return surface


def icon_bytes():
    """GameIcon.ico: PNG entries of 16, 32, 48 and 256 pixels."""
    images = [Image.fromarray(to_rgba(face(s)), 'RGBA') for s in (256, 48, 32, 16)]
    out = io.BytesIO()
    images[0].save(out, format='ICO', sizes=[(s, s) for s in (16, 32, 48, 256)], append_images=images[1:])
    return out.getvalue()
