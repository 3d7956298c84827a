#!/usr/bin/env python3
"""Synthesises the game's sound clips into content/sounds/ as small 16-bit mono WAV files.

Every clip is made here from sines, noise and envelopes, so the sounds are our own and the
files can be rebuilt: python3 tools/make_sounds.py. The noise is seeded: the same files each run.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def envelope(t, attack, decay):
    return min(1.0, t / attack) * math.exp(-t / decay) if attack > 0 else math.exp(-t / decay)


def tone(freqs, seconds, attack=0.005, decay=0.1, vibrato=0.0):
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        s = sum(math.sin(2 * math.pi * f * t * (1 + vibrato * math.sin(2 * math.pi * 6 * t)))
                for f in freqs) / len(freqs)
        out.append(s * envelope(t, attack, decay))
    return out


def noise(seconds, decay, seed, lowpass=0.3, attack=0.002):
    rng = random.Random(seed)
    out, last = [], 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        last += lowpass * (rng.uniform(-1, 1) - last)  # one-pole low-pass: duller noise
        out.append(last * envelope(t, attack, decay) * 2.5)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def sequence(*notes):
    out = []
    for freq, seconds in notes:
        out += tone([freq, freq * 2], seconds, decay=seconds * 0.8)
    return out


def write(name, samples, gain=0.6):
    peak = max(1e-6, max(abs(s) for s in samples))
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(32767 * gain * s / peak)) for s in samples))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("select", tone([660, 990], 0.12, decay=0.05), 0.4)
    write("order", sequence((520, 0.06), (780, 0.09)), 0.45)
    write("order_attack", sequence((440, 0.05), (330, 0.05), (440, 0.1)), 0.5)
    write("strike", mix(noise(0.18, 0.04, 1, 0.6), tone([1800, 2600], 0.18, decay=0.05)), 0.6)
    write("bow", mix(tone([180], 0.25, decay=0.08, vibrato=0.02), noise(0.25, 0.05, 2, 0.15)), 0.5)
    write("hammer", mix(noise(0.2, 0.03, 3, 0.4), tone([240, 410], 0.2, decay=0.04)), 0.55)
    write("chop", mix(noise(0.22, 0.05, 4, 0.25), tone([150], 0.22, decay=0.05)), 0.55)
    write("pick", mix(noise(0.15, 0.02, 5, 0.7), tone([2100, 3100], 0.15, decay=0.03)), 0.5)
    write("gather", noise(0.3, 0.1, 6, 0.08, attack=0.05), 0.35)
    write("heal", sequence((660, 0.12), (880, 0.12), (1320, 0.25)), 0.35)
    write("convert", tone([330, 415, 494], 0.6, attack=0.1, decay=0.3, vibrato=0.01), 0.4)
    write("death", mix(tone([220], 0.45, decay=0.2, vibrato=0.05), noise(0.45, 0.15, 7, 0.1)), 0.5)
    write("collapse", noise(0.9, 0.35, 8, 0.05, attack=0.01), 0.7)
    write("message", sequence((880, 0.08), (1175, 0.12)), 0.35)
    write("victory", sequence((523, 0.15), (659, 0.15), (784, 0.15), (1047, 0.45)), 0.5)
    write("defeat", sequence((392, 0.2), (330, 0.2), (262, 0.5)), 0.5)


if __name__ == "__main__":
    main()
