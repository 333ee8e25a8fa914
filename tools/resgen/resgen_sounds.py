"""Synthesised sounds: 16-bit mono PCM wave files at 22 050 Hz.

Every family has its own recipe (door, chimes, grunt, creak, ...); the
variants of a family (the name's suffix) shift pitch and length a little.
Square-wave tones are band-limited (odd harmonics below CUTOFF only), so
nothing aliases. Effects last 0.1 to 3 s, start with a 6 ms fade-in and end
with a raised-cosine fade-out of up to a quarter second. Metered loops (the
music, the heartbeat) are whole bars rendered round a circle: whatever rings
past the end sounds again at the start, so the rhythm runs on across the
join; the other loops (weather, hums) cross-fade their last second into
their start. Everything is normalised by loudness (loudness(): the loudest
0.4 s of the K-weighted signal) to its family's level, and never peaks above
-3 dBFS.
"""

import io
import os
import struct
import zlib

import numpy as np

RATE = 22050
PEAK = 10 ** (-3 / 20)
CUTOFF = 8000.0            # Hz: the highest harmonic of a square-wave tone
EFFECT_LOUDNESS = -21.0    # dB (K-weighted, loudest 0.4 s) of an effect at level 0
LOOP_LOUDNESS = -23.0      # ... of a looped ambience
# Levels (dB from the target) of the families that stand out on purpose:
# the big events a little louder, the interface and small clicks softer.
LEVELS = {'cannon': 3.0, 'thunder': 3.0, 'machinestart': 1.5, 'machinestop': 1.5,
          'blip': -4.0, 'clink': -1.5, 'music': 3.0}
METERED = ('music', 'heartbeat')   # loops rendered round a circle of whole bars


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


def _square(phase, f):
    """A band-limited square wave: the odd harmonics of the running phase
    (radians) whose frequency (f, Hz, scalar or per sample) stays below
    CUTOFF, each faded out over the last quarter below it."""
    f = np.broadcast_to(np.asarray(f, dtype=np.float64), np.shape(phase))
    out = np.zeros(np.shape(phase))
    k = 1
    while k * float(np.min(f)) < CUTOFF:
        gain = np.clip((CUTOFF - k * f) / (0.25 * CUTOFF), 0.0, 1.0)
        out += gain * np.sin(k * phase) / k
        k += 2
    return out * (4 / np.pi)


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
    f = np.linspace(2600 - 300 * v['k'], 300, len(t))
    return _square(2 * np.pi * np.cumsum(f) / RATE, f) * _env(t, 0.002, 0.15)


def blip(rng, v):
    t = _t(0.12 + 0.01 * v['k'])
    f = 800 * 2 ** (v['k'] / 24)
    return _square(2 * np.pi * f * t, f) * 0.5 * _env(t, 0.002, 0.06)


def cannon(rng, v):
    t = _t(1.8)
    boom = _sine(55, t) * _env(t, 0.002, 0.25)
    return boom * 1.2 + _lowpass(_noise(rng, len(t)), 0.1) * _env(t, 0.001, 0.35) * 2.5


def servo(rng, v):
    t = _t(2.8)
    f = 180 + 120 * np.clip(np.sin(np.pi * t / 2.8) * 1.3, 0, 1)
    phase = 2 * np.pi * np.cumsum(f) / RATE
    return _square(phase, f) * 0.6 + 0.1 * _lowpass(_noise(rng, len(t)), 0.3)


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
    return _square(phase, f) * 0.4 * np.minimum(1, t / 0.2)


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

def _ring(out, start, note):
    """Adds the note's samples from sample `start` on, round the circle of
    len(out) samples: what rings past the end sounds again at the start."""
    n = len(out)
    start %= n
    while len(note):
        take = min(len(note), n - start)
        out[start:start + take] += note[:take]
        note, start = note[take:], 0


def _release(n, fade):
    """Ones, then a raised-cosine fade to zero over the last `fade` samples."""
    env = np.ones(n)
    fade = min(n, fade)
    env[n - fade:] = 0.5 * (1 + np.cos(np.pi * np.arange(1, fade + 1) / fade))
    return env


def music(rng, v):
    """Eight bars of four beats: a chord pad a bar and a melody note a beat,
    every note ending in a release, rendered round the loop."""
    bpm = 96 + 6 * v['k']
    beat = 60.0 / bpm
    out = np.zeros(int(round(32 * beat * RATE)))
    chords = ((220.0, 277.18, 329.63), (196.0, 246.94, 293.66), (174.61, 220.0, 261.63), (196.0, 246.94, 329.63))
    bar_t = _t(4 * beat + 0.15)
    pad_env = np.minimum(1, bar_t / 0.05) * _release(len(bar_t), int(0.2 * RATE))
    for bar, chord in enumerate(chords + chords):
        pad = sum(_sine(f, bar_t) + 0.2 * _sine(2 * f, bar_t) for f in chord)
        _ring(out, int(round(bar * 4 * beat * RATE)), 0.2 * pad * pad_env)
    melody = (659.25, 587.33, 523.25, 587.33, 659.25, 659.25, 783.99, 659.25,
              587.33, 523.25, 493.88, 523.25, 587.33, 659.25, 587.33, 523.25)
    note_t = _t(2.5 * beat)
    note_env = _env(note_t, 0.01, beat * 0.5) * _release(len(note_t), int(0.5 * beat * RATE))
    for k, f in enumerate(melody + melody[::-1]):
        _ring(out, int(round(k * beat * RATE)), 0.35 * _sine(f, note_t) * note_env)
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
    """Eleven beats of 0.9 s (a thump and its echo), round the loop."""
    out = np.zeros(int(round(11 * 0.9 * RATE)))
    thump_t = _t(0.6)
    thump = _sine(50, thump_t) * _env(thump_t, 0.005, 0.09) * _release(len(thump_t), int(0.1 * RATE))
    for k in range(11):
        for d in (0.0, 0.22):
            _ring(out, int(round((0.9 * k + d) * RATE)), thump)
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


def _k_weighted(x):
    """x through the loudness weighting: a second-order high-pass at 38 Hz
    (the ear hears little of the lowest bass) and a +4 dB shelf above
    1.7 kHz, applied in the frequency domain."""
    n = len(x)
    spectrum = np.fft.rfft(x, 2 * n)
    f = np.fft.rfftfreq(2 * n, 1 / RATE)
    f0, q = 38.1, 0.5
    highpass = f ** 2 / np.sqrt((f0 ** 2 - f ** 2) ** 2 + (f * f0 / q) ** 2 + 1e-30)
    a, s = 10 ** (4 / 40), 1j * f / 1681.0
    shelf = a * (a * s * s + np.sqrt(a) / 0.707 * s + 1) / (s * s + np.sqrt(a) / 0.707 * s + a)
    return np.fft.irfft(spectrum * highpass * shelf, 2 * n)[:n]


def loudness(x):
    """Loudness in dB of samples x (full scale 1.0): the mean square of the
    K-weighted signal over its loudest 0.4 s (the whole sound when shorter),
    windows 0.1 s apart."""
    y = _k_weighted(np.asarray(x, dtype=np.float64))
    window, hop = min(len(y), int(0.4 * RATE)), int(0.1 * RATE)
    energy = np.concatenate([[0.0], np.cumsum(y * y)])
    starts = np.arange(0, len(y) - window + 1, hop)
    loudest = float(np.max(energy[starts + window] - energy[starts])) / max(1, window)
    return 10 * np.log10(max(loudest, 1e-20))


def samples(sound):
    name = os.path.basename(sound.path)
    rng = _rng(sound.path)
    x = np.asarray(RECIPES[sound.family](rng, {'name': name, 'k': _variant(name)}), dtype=np.float64)
    x = x - x.mean()
    if sound.looped and sound.family not in METERED:
        # Cross-fade the last second into the start: the loop joins smoothly.
        fade = RATE
        head, tail = x[:fade], x[-fade:]
        w = np.linspace(0, 1, fade)
        x = x[:-fade].copy()
        x[:fade] = head * w + tail * (1 - w)
    elif not sound.looped:
        attack = int(0.006 * RATE)
        x[:attack] *= np.linspace(0, 1, attack)
        x *= _release(len(x), min(int(0.25 * RATE), len(x) // 4))
    target = (LOOP_LOUDNESS if sound.looped else EFFECT_LOUDNESS) + LEVELS.get(sound.family, 0.0)
    gain = 10 ** ((target - loudness(x)) / 20)
    peak = float(np.max(np.abs(x))) or 1.0
    gain = min(gain, PEAK / peak)
    return np.round(np.clip(x * gain, -1, 1) * 32767).astype('<i2')


def wave_bytes(sound):
    data = samples(sound).tobytes()
    out = io.BytesIO()
    out.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE')
    out.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE * 2, 2, 16))
    out.write(b'data' + struct.pack('<I', len(data)) + data)
    return out.getvalue()
