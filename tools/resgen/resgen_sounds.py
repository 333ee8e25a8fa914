"""Synthesised sounds: 16-bit mono PCM wave files at 22 050 Hz.

Every family has its own recipe (door, chimes, grunt, creak, ...); the
variants of a family (the name's suffix) shift pitch and length a little.
Effects last 0.1 to 3 s and fade in and out over a few milliseconds; looped
sounds last 8 to 20 s and their end is cross-faded into their start, so the
loop joins without a click. Everything is normalised to a peak of -3 dBFS.
"""

import io
import os
import struct
import zlib

import numpy as np

RATE = 22050
PEAK = 10 ** (-3 / 20)


def _rng(key):
    return np.random.default_rng(zlib.crc32(key.encode('utf-8')))


def _t(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def _env(t, attack, decay):
    return np.minimum(1.0, t / max(attack, 1e-4)) * np.exp(-t / decay)


def _sine(f, t, phase=0.0):
    return np.sin(2 * np.pi * f * t + phase)


def _sweep(f0, f1, t):
    f = np.linspace(f0, f1, len(t))
    return np.sin(2 * np.pi * np.cumsum(f) / RATE)


def _noise(rng, n):
    return rng.standard_normal(n)


def _lowpass(x, alpha):
    """One-pole low-pass, alpha in (0, 1]: smaller is darker."""
    y = np.empty_like(x)
    acc = 0.0
    # Vectorised through a recursive filter via cumulative sums is not exact;
    # chunks keep this cheap for the lengths used here.
    from itertools import accumulate
    y[:] = list(accumulate(x, lambda a, v: a + alpha * (v - a), initial=0.0))[1:]
    return y


def _bandnoise(rng, n, lo_alpha, hi_alpha):
    x = _noise(rng, n)
    return _lowpass(x, hi_alpha) - _lowpass(x, lo_alpha)


def door(rng, v):
    open_ = 'Open' in v['name']
    t = _t(1.2 + 0.05 * v['k'])
    creak = _sweep(300 + 20 * v['k'], 520 if open_ else 240, t) * np.sign(_sine(23 + v['k'], t)) * 0.4
    creak *= np.clip(1 - t / 0.9, 0, 1) * (0.6 + 0.4 * _sine(7, t))
    thud_t = np.maximum(0, t - 0.9)
    thud = _sine(70, thud_t) * _env(thud_t, 0.003, 0.08) * (t > 0.9)
    return creak + thud * 1.4


def chimes(rng, v):
    t = _t(2.6)
    scale = [523.25, 587.33, 659.25, 783.99, 880.0, 1046.5]
    out = np.zeros_like(t)
    for k in range(6):
        start = 0.25 * k + 0.05 * rng.random()
        f = scale[(k * 2 + v['k']) % 6]
        tt = np.maximum(0, t - start)
        out += (t >= start) * (_sine(f, tt) + 0.3 * _sine(f * 2.76, tt)) * _env(tt, 0.002, 0.7)
    return out


def grunt(rng, v):
    t = _t(0.45 + 0.03 * v['k'])
    f0 = 140 + 12 * v['k']
    f = f0 * (1 + 0.3 * np.sin(np.pi * t / t[-1]))
    phase = 2 * np.pi * np.cumsum(f) / RATE
    voice = np.sign(np.sin(phase)) * 0.5 + 0.5 * np.sin(2 * phase)
    return _lowpass(voice, 0.25) * _env(t, 0.02, 0.2)


def creak(rng, v):
    t = _t(1.6 + 0.1 * v['k'])
    pulses = (np.sin(2 * np.pi * (18 + 3 * v['k']) * t) > 0.95).astype(float)
    body = _lowpass(pulses * _noise(rng, len(t)), 0.3) * 3
    tone = _sweep(300, 220, t) * 0.5
    return (body + tone) * np.clip(1.4 - t, 0.3, 1)


def ratchet(rng, v):
    t = _t(0.9 + 0.05 * v['k'])
    clicks = np.zeros_like(t)
    period = int(RATE / (22 + 2 * v['k']))
    for start in range(0, len(t), period):
        n = min(400, len(t) - start)
        tt = np.arange(n) / RATE
        clicks[start:start + n] += _sine(2400, tt) * np.exp(-tt / 0.004)
    return clicks + 0.2 * _bandnoise(rng, len(t), 0.05, 0.5) * (clicks != 0)


def hollowhit(rng, v):
    t = _t(1.4)
    out = np.zeros_like(t)
    for f, a, d in ((420, 1.0, 0.5), (1134, 0.6, 0.35), (2180, 0.4, 0.2), (3240, 0.25, 0.12)):
        out += a * _sine(f * (1 + 0.03 * v['k']), t) * _env(t, 0.001, d)
    return out


def machinestart(rng, v):
    t = _t(2.0 + 0.1 * (v['k'] % 3))
    hum = _sweep(200, 600 + 20 * v['k'], t)
    hum = hum + 0.5 * np.sign(hum) * np.abs(hum) ** 0.5
    return hum * np.minimum(1, t / 0.6)


def machinestop(rng, v):
    t = _t(2.0 + 0.1 * (v['k'] % 3))
    hum = _sweep(340 + 10 * v['k'], 170, t)
    hum = hum + 0.5 * np.sign(hum) * np.abs(hum) ** 0.5
    return hum * np.clip(1.2 - t / t[-1], 0, 1)


def spell(rng, v):
    t = _t(1.8)
    out = np.zeros_like(t)
    for k in range(6):
        f = 1500 + 300 * k + 40 * v['k']
        out += _sine(f + 60 * _sine(6 + k, t), t) * 0.3
    shimmer = 0.5 + 0.5 * _sine(11, t)
    return out * shimmer * _env(t, 0.15, 0.9)


def zap(rng, v):
    t = _t(0.35)
    return np.sign(_sweep(2600 - 300 * v['k'], 300, t)) * _env(t, 0.002, 0.15)


def blip(rng, v):
    t = _t(0.12 + 0.01 * v['k'])
    f = 800 * 2 ** (v['k'] / 24)
    return np.sign(_sine(f, t)) * 0.5 * _env(t, 0.002, 0.06)


def cannon(rng, v):
    t = _t(1.8)
    boom = _sine(55, t) * _env(t, 0.002, 0.25)
    return boom * 1.2 + _lowpass(_noise(rng, len(t)), 0.1) * _env(t, 0.001, 0.35) * 2.5


def servo(rng, v):
    t = _t(2.8)
    f = 180 + 120 * np.clip(np.sin(np.pi * t / 2.8) * 1.3, 0, 1)
    phase = 2 * np.pi * np.cumsum(f) / RATE
    return np.sign(np.sin(phase)) * 0.6 + 0.1 * _noise(rng, len(t))


def fire(rng, v):
    t = _t(2.8)
    roar = _lowpass(_noise(rng, len(t)), 0.05) * 4
    crackle = (rng.random(len(t)) > 0.9993) * rng.standard_normal(len(t)) * 8
    return roar + 0.25 * _lowpass(crackle, 0.6) + 0.3 * _bandnoise(rng, len(t), 0.3, 0.9)


def underwater(rng, v):
    t = _t(2.9)
    rumble = _lowpass(_noise(rng, len(t)), 0.01) * 12
    bubbles = np.zeros_like(t)
    for k in range(10):
        s = rng.uniform(0.2, 2.5)
        tt = np.maximum(0, t - s)
        bubbles += (t >= s) * _sine(400 + 800 * (1 - np.exp(-tt * 20)), tt) * _env(tt, 0.002, 0.04)
    return rumble * 0.3 + bubbles * 1.5


def thunder(rng, v):
    t = _t(3.0)
    crack = _noise(rng, len(t)) * _env(t, 0.001, 0.08)
    rumble = _lowpass(_noise(rng, len(t)), 0.02) * 8 * _env(t, 0.2, 1.0)
    return crack + rumble


def whir(rng, v):
    t = _t(1.2)
    f = np.linspace(200, 1200, len(t))
    phase = 2 * np.pi * np.cumsum(f) / RATE
    return np.sign(np.sin(phase)) * 0.4 * np.minimum(1, t / 0.2)


def clink(rng, v):
    t = _t(0.8)
    out = np.zeros_like(t)
    for s, f in ((0.0, 3100), (0.25, 2300)):
        tt = np.maximum(0, t - s)
        out += (t >= s) * (_sine(f, tt) + 0.5 * _sine(f * 1.5, tt)) * _env(tt, 0.001, 0.08)
    return out


def engine(rng, v):
    t = _t(2.5)
    f = 30 + 25 * np.minimum(1, t / 1.5)
    phase = 2 * np.pi * np.cumsum(f) / RATE
    pulses = np.maximum(0, np.sin(phase)) ** 8
    return _lowpass(pulses, 0.2) * 3 + 0.2 * _lowpass(_noise(rng, len(t)), 0.1)


# Looped sounds.

def music(rng, v):
    bpm = 96 + 6 * v['k']
    beat = 60.0 / bpm
    t = _t(beat * 32)
    chords = ((220.0, 277.18, 329.63), (196.0, 246.94, 293.66), (174.61, 220.0, 261.63), (196.0, 246.94, 329.63))
    out = np.zeros_like(t)
    for bar, chord in enumerate(chords + chords):
        start = bar * 4 * beat
        tt = t - start
        on = (tt >= 0) & (tt < 4 * beat)
        for f in chord:
            out += on * 0.2 * (_sine(f, tt) + 0.2 * _sine(2 * f, tt)) * np.minimum(1, np.maximum(tt, 0) / 0.05)
    melody = (659.25, 587.33, 523.25, 587.33, 659.25, 659.25, 783.99, 659.25,
              587.33, 523.25, 493.88, 523.25, 587.33, 659.25, 587.33, 523.25)
    for k, f in enumerate(melody + melody[::-1]):
        tt = t - k * beat
        out += (tt >= 0) * 0.35 * _sine(f, np.maximum(tt, 0)) * _env(np.maximum(tt, 0), 0.01, beat * 0.5)
    return out


def rain(rng, v):
    t = _t(12.0)
    return _bandnoise(rng, len(t), 0.08, 0.7) + 0.4 * (rng.random(len(t)) > 0.9985) * _noise(rng, len(t))


def wind(rng, v):
    t = _t(12.0)
    gust = 0.6 + 0.4 * np.sin(2 * np.pi * t / 6.0)
    return _bandnoise(rng, len(t), 0.02, 0.12) * gust


def drone(rng, v):
    t = _t(10.0)
    f = 73 * rng.uniform(0.9, 1.1)
    return sum(_sine(f * n, t) / n for n in range(1, 12)) * (0.8 + 0.2 * _sine(0.2, t))


def heartbeat(rng, v):
    t = _t(10.0)
    out = np.zeros_like(t)
    for s in np.arange(0, 10.0, 0.9):
        for d in (0.0, 0.22):
            tt = np.maximum(0, t - s - d)
            out += (t >= s + d) * _sine(50, tt) * _env(tt, 0.005, 0.09)
    return out


def shiphum(rng, v):
    t = _t(12.0)
    hum = _sine(120, t) + 0.5 * _sine(240, t) + 0.3 * _sine(360 + 3 * v['k'], t)
    beeps = (np.sin(2 * np.pi * 0.5 * t) > 0.98) * _sine(1200, t) * 0.3
    return hum * 0.5 + beeps + 0.1 * _bandnoise(rng, len(t), 0.1, 0.5)


def throb(rng, v):
    t = _t(10.0)
    return (_sine(65, t) + 0.4 * _sine(130, t)) * (0.5 + 0.5 * _sine(1.5, t))


def ambient(rng, v):
    t = _t(12.0)
    return sum(_sine(f, t) * 0.3 * (0.6 + 0.4 * _sine(0.1 * (k + 1), t))
               for k, f in enumerate((440.0, 554.37, 659.25, 880.0)))


RECIPES = dict(door=door, chimes=chimes, grunt=grunt, creak=creak, ratchet=ratchet, hollowhit=hollowhit,
               machinestart=machinestart, machinestop=machinestop, spell=spell, zap=zap, blip=blip,
               cannon=cannon, servo=servo, fire=fire, underwater=underwater, thunder=thunder, whir=whir,
               clink=clink, engine=engine, music=music, rain=rain, wind=wind, drone=drone,
               heartbeat=heartbeat, shiphum=shiphum, throb=throb, ambient=ambient)


def _variant(name):
    """A small number from the name's suffix (_3, _4_0, ...): 0 for the base."""
    stem = os.path.splitext(os.path.basename(name))[0]
    digits = [int(p) for p in stem.split('_')[1:] if p.isdigit()]
    return (sum(digits) + len(digits)) % 9


def samples(sound):
    name = os.path.basename(sound.path)
    rng = _rng(sound.path)
    x = np.asarray(RECIPES[sound.family](rng, {'name': name, 'k': _variant(name)}), dtype=np.float64)
    x = x - x.mean()
    if sound.looped:
        # Cross-fade the last second into the start: the loop joins smoothly.
        fade = RATE
        head, tail = x[:fade], x[-fade:]
        w = np.linspace(0, 1, fade)
        x = x[:-fade].copy()
        x[:fade] = head * w + tail * (1 - w)
    else:
        fade = int(0.006 * RATE)
        ramp = np.linspace(0, 1, fade)
        x[:fade] *= ramp
        x[-fade:] *= ramp[::-1]
    peak = np.max(np.abs(x)) or 1.0
    return np.round(x / peak * PEAK * 32767).astype('<i2')


def wave_bytes(sound):
    data = samples(sound).tobytes()
    out = io.BytesIO()
    out.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE')
    out.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE * 2, 2, 16))
    out.write(b'data' + struct.pack('<I', len(data)) + data)
    return out.getvalue()
