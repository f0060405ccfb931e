#!/usr/bin/env python3
"""Synthesises the program's own sounds: 8 kHz mono 16-bit PCM wave files.

    resources/tools/make_sounds.py [OUTPUT_DIR]   (default: resources/sound)

The output is committed, so building needs no Python; run this again only to change a sound.
Only the standard library is used, and the output is the same byte for byte on every run.
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 8000


def tone(freqs, seconds, volume=0.35, attack=0.01, release=0.05):
    """A sum of sine partials with a short fade in and out, as 16-bit samples."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack if attack else 1.0, (seconds - t) / release if release else 1.0)
        v = sum(math.sin(2 * math.pi * f * t) for f in freqs) / len(freqs)
        out.append(int(max(-1.0, min(1.0, v * volume * max(env, 0.0))) * 32767))
    return out


def silence(seconds):
    return [0] * int(RATE * seconds)


def ringing():
    # Two short bursts of a two-tone trill, then a pause: one ring of a telephone bell.
    burst = []
    for k in range(10):
        burst += tone([440.0 if k % 2 == 0 else 480.0, 880.0], 0.04, attack=0.003, release=0.005)
    return burst + silence(0.2) + burst + silence(0.7)


def serenade():
    # A short rising melody, one note after the other.
    notes = [523.25, 659.25, 783.99, 1046.5, 783.99, 880.0, 1046.5]
    out = []
    for f in notes:
        out += tone([f, 2 * f], 0.18, volume=0.3, attack=0.01, release=0.08) + silence(0.02)
    return out + silence(0.3)


def alarm():
    # Three quick high beeps.
    out = []
    for _ in range(3):
        out += tone([1318.5], 0.12, volume=0.3, attack=0.005, release=0.02) + silence(0.08)
    return out


def write(path, samples):
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "sound"
    write(root / "Phone" / "ringing.wav", ringing())
    write(root / "Phone" / "Serenade.wav", serenade())
    write(root / "Sms" / "Alarm.wav", alarm())


if __name__ == "__main__":
    main()
