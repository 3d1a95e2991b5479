"""Synthesised sound effects: short bells, plucks, coin chimes and filtered
noise whooshes, rendered with numpy at 44.1 kHz mono and encoded to MP3 with
LAME. Noise comes from generators with fixed seeds, so every run makes the
same files.
"""
import math
import os
import subprocess
import tempfile
import wave

import numpy as np

RATE = 44100


def note(name):
    """Frequency of a note name such as "C5" or "F#4"."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    base, octave = name[:-1], int(name[-1])
    semis = steps[base[0]] + (1 if base.endswith("#") else 0) + (octave - 4) * 12
    return 440.0 * 2 ** (semis / 12)


def silence(dur):
    return np.zeros(int(RATE * dur))


def times(dur):
    return np.arange(int(RATE * dur)) / RATE


def bell(freq, dur, decay=0.25, partials=((1, 1.0), (2.0, 0.35), (3.01, 0.15), (4.2, 0.08))):
    t = times(dur)
    out = np.zeros_like(t)
    for ratio, amp in partials:
        out += amp * np.sin(2 * math.pi * freq * ratio * t) * np.exp(-t * ratio / decay)
    attack = np.minimum(1, t / 0.003)
    return out * attack


def chirp(f0, f1, dur, decay, harmonics=((1, 1.0), (2, 0.25))):
    t = times(dur)
    freq = f0 * (f1 / f0) ** (t / dur)
    phase = 2 * math.pi * np.cumsum(freq) / RATE
    out = sum(a * np.sin(h * phase) for h, a in harmonics)
    return out * np.exp(-t / decay) * np.minimum(1, t / 0.002)


def soft_square(freq, dur, decay):
    t = times(dur)
    out = sum(np.sin(2 * math.pi * freq * k * t) / k for k in (1, 3, 5, 7))
    return out * np.exp(-t / decay) * np.minimum(1, t / 0.005)


def band_noise(dur, f0, f1, q, seed, shape):
    """White noise through two cascaded band-passes whose centre glides from
    f0 to f1, under an amplitude envelope `shape(t)`. The cascade keeps the
    hiss above the band down, so whooshes sound soft rather than harsh."""
    rng = np.random.default_rng(seed)
    n = int(RATE * dur)
    x = rng.standard_normal(n)
    centre = f0 * (f1 / f0) ** (np.arange(n) / n)
    low = [0.0, 0.0]
    band = [0.0, 0.0]
    out = np.empty(n)
    damp = 1.0 / q
    for i in range(n):  # state-variable filters; the cutoff moves every sample
        f = 2 * math.sin(math.pi * centre[i] / RATE)
        v = x[i]
        for k in (0, 1):
            low[k] += f * band[k]
            high = v - low[k] - damp * band[k]
            band[k] += f * high
            v = band[k]
        out[i] = v
    return out * shape(times(dur))


def at(total, *parts):
    """Mix (start time, signal, gain) parts into one buffer `total` seconds long."""
    out = silence(total)
    for start, sig, gain in parts:
        i = int(RATE * start)
        sig = sig[: len(out) - i].copy()
        fade = min(len(sig), int(RATE * 0.006))  # no part may end with a click
        sig[len(sig) - fade:] *= np.linspace(1, 0, fade)
        out[i: i + len(sig)] += gain * sig
    return out


def finish(sig, peak=0.7):
    n = len(sig)
    fade = min(n, int(RATE * 0.01))
    sig = sig.copy()
    sig[-fade:] *= np.linspace(1, 0, fade)
    return sig / max(1e-9, np.max(np.abs(sig))) * peak


def arpeggio(names, step, dur, decay):
    total = step * (len(names) - 1) + dur
    return at(total, *[(i * step, bell(note(n), dur, decay), 1.0) for i, n in enumerate(names)])


def swish(dur, f0, f1, seed):
    return band_noise(dur, f0, f1, 1.6, seed, lambda t: np.sin(math.pi * np.clip(t / dur, 0, 1)) ** 2)


def sparkle(dur, seed, count, lo, hi):
    rng = np.random.default_rng(seed)
    parts = []
    for _ in range(count):
        start = rng.uniform(0, dur * 0.7)
        freq = rng.uniform(lo, hi)
        parts.append((start, bell(freq, 0.2, 0.05, ((1, 1.0), (2.7, 0.2))), rng.uniform(0.3, 0.6)))
    return at(dur, *parts)


EFFECTS = {
    "Click.mp3": lambda: at(0.07, (0, bell(1600, 0.07, 0.012, ((1, 1.0), (2.3, 0.3))), 1.0),
                            (0, band_noise(0.01, 4000, 3000, 1.0, 1, lambda t: np.exp(-t / 0.002)), 0.3)),
    "Letter_Add.mp3": lambda: chirp(660, 990, 0.13, 0.045),
    "Letter_Remove.mp3": lambda: chirp(880, 560, 0.13, 0.045),
    "LettersAppear.mp3": lambda: arpeggio(["C6", "D6", "E6", "G6", "A6", "C7"], 0.045, 0.22, 0.08),
    "Correct.mp3": lambda: at(1.0, (0, arpeggio(["C5", "E5", "G5"], 0.09, 0.3, 0.12), 0.8),
                              (0.27, bell(note("C6"), 0.73, 0.3), 1.0),
                              (0.27, bell(note("E6"), 0.73, 0.3), 0.5),
                              (0.27, bell(note("G5"), 0.73, 0.3), 0.5)),
    "Incorrect.mp3": lambda: at(0.5, (0, soft_square(note("E3"), 0.2, 0.12), 1.0),
                                (0.17, soft_square(note("C3"), 0.33, 0.14), 1.0)),
    "CoinFly.mp3": lambda: at(0.5, (0, swish(0.42, 500, 4000, 11), 1.0),
                              (0.05, sparkle(0.45, 12, 7, 2200, 4200), 0.5)),
    "Coin_Plus.mp3": lambda: at(0.32, (0, bell(note("B5"), 0.07, 0.05), 0.8),
                                (0.06, bell(note("E6"), 0.26, 0.1), 1.0)),
    "BuyItem.mp3": lambda: at(0.8, (0, bell(note("C7"), 0.3, 0.1), 0.8), (0.12, bell(note("E7"), 0.6, 0.18), 1.0),
                              (0.1, sparkle(0.6, 21, 9, 2500, 5000), 0.6)),
    "Guess_Window_Appear.mp3": lambda: at(0.32, (0, swish(0.22, 400, 2400, 31), 0.9),
                                          (0.12, chirp(440, 880, 0.2, 0.06), 0.7)),
    "Window_Disappear.mp3": lambda: at(0.32, (0, swish(0.26, 2400, 350, 41), 1.0),
                                       (0.02, chirp(800, 420, 0.2, 0.06), 0.45)),
    "SideBar_Open.mp3": lambda: swish(0.24, 600, 3200, 51),
    "SideBar_Close.mp3": lambda: swish(0.24, 3200, 600, 61),
    "Power_ExposeLetter.mp3": lambda: at(0.8, (0, arpeggio(["G5", "C6", "E6", "G6", "C7"], 0.06, 0.4, 0.15), 0.9),
                                         (0.05, sparkle(0.75, 71, 12, 3000, 6000), 0.5)),
    "Power_RemoveLetters.mp3": lambda: at(0.7, *[(0.13 * i, band_noise(0.2, 2500 / (i + 1), 1200 / (i + 1), 2.0,
                                                                        81 + i, lambda t: np.exp(-t / 0.05)), 1.0)
                                                 for i in range(3)],
                                          (0, chirp(700, 220, 0.6, 0.2), 0.35)),
}


def write_wav(path, sig):
    data = np.round(np.clip(sig, -1, 1) * 32767).astype("<i2").tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, effect in EFFECTS.items():
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, finish(effect()))
            subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "--noreplaygain", wav,
                            os.path.join(folder, name)], check=True)
    return sorted(EFFECTS)
