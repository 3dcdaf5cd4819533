#!/usr/bin/env python3
"""Writes the Windows environment's two system sounds into a folder:
ding.wav, a short bell, and chord.wav, a falling three-note chord; both
16-bit mono PCM at 22,050 Hz."""

import math
import os
import struct
import sys
import wave

RATE = 22050


def tone(frequencies, seconds, decay):
    frames = []
    count = int(RATE * seconds)
    for n in range(count):
        t = n / RATE
        level = math.exp(-decay * t) * min(1.0, n / 64)
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        frames.append(int(round(value * level * 20000)))
    return frames


def write(path, frames):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(frames), *frames))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_system_sounds.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "ding.wav"), tone([1318.5, 2637.0], 0.35, 9.0))
    write(os.path.join(folder, "chord.wav"), tone([523.3], 0.15, 6.0) + tone([659.3, 523.3], 0.15, 6.0)
          + tone([784.0, 659.3, 523.3], 0.4, 5.0))


if __name__ == "__main__":
    main()
