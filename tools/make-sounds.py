#!/usr/bin/env python3
"""Write the program's two embedded sounds, resources/sounds/BackSound.wav and OverSound.wav.

Both files are RIFF WAVE images with the plain 44-byte header (RIFF header, a 16-byte PCM
"fmt " chunk, the "data" chunk header): 2 channels, 11025 frames per second, 16-bit signed
samples, 44100 bytes per second, block align 4. The program relies on their exact sizes:

    BackSound.wav   47044 bytes   (47000 data bytes = 11750 frames, about 1.07 s)
    OverSound.wav  320044 bytes  (320000 data bytes = 80000 frames, about 7.26 s)

The output is deterministic: pure arithmetic, no randomness, the same bytes on every run.

Recipe
------
BackSound, the reminder: a soft two-note "ding-dong" chime, G5 (784 Hz) then E5 (659.3 Hz)
0.32 s later. Each note is a small bell: partials at 1x, 2x and 3x the fundamental with
weights 1, 0.32 and 0.12, each decaying exponentially (higher partials die faster), an
8 ms raised-cosine attack so the note does not click. The first note sits slightly left,
the second slightly right. Over the last 0.25 s the mix fades to silence along a
raised-cosine curve, so the file starts and ends on zero. Peak about -5 dBFS.

OverSound, the alarm (played in a loop): five identical 16000-frame cycles (about 1.45 s).
Each cycle holds four beeps, alternating 1046.5 Hz (C6) and 1318.5 Hz (E6), 1400 frames
(127 ms) each with 700-frame gaps, followed by silence for the rest of the cycle. A beep is a
sine with a little third harmonic (weight 0.2) for a brighter, clearly audible tone, shaped by
4 ms raised-cosine edges. Every beep starts and ends on silence, and the file starts with a
beep's zero-amplitude attack and ends in the cycle's quiet tail, so the last sample meets
the first and the loop is seamless. Both channels carry the same signal, peak about -3 dBFS.

Run from anywhere: /usr/bin/python3 tools/make-sounds.py
"""

import math
import os
import struct

RATE = 11025
CHANNELS = 2
BITS = 16
BLOCK_ALIGN = CHANNELS * BITS // 8
BYTE_RATE = RATE * BLOCK_ALIGN

BACK_FRAMES = 47000 // BLOCK_ALIGN   # 11750
OVER_FRAMES = 320000 // BLOCK_ALIGN  # 80000


def raised_cosine(x):
    """0 at x <= 0, 1 at x >= 1, smooth in between."""
    if x <= 0.0:
        return 0.0
    if x >= 1.0:
        return 1.0
    return 0.5 - 0.5 * math.cos(math.pi * x)


def to_int16(value):
    return max(-32767, min(32767, int(round(value * 32767.0))))


def wave_image(frames):
    """frames: list of (left, right) floats in -1..1. Returns the complete file image."""
    data = bytearray()
    for left, right in frames:
        data += struct.pack('<hh', to_int16(left), to_int16(right))
    header = struct.pack('<4sI4s', b'RIFF', 36 + len(data), b'WAVE')
    header += struct.pack('<4sIHHIIHH', b'fmt ', 16, 1, CHANNELS, RATE, BYTE_RATE,
                          BLOCK_ALIGN, BITS)
    header += struct.pack('<4sI', b'data', len(data))
    return header + bytes(data)


def bell(t, freq):
    """One chime note t seconds after its onset (0 before it)."""
    if t < 0.0:
        return 0.0
    attack = raised_cosine(t / 0.008)
    value = 0.0
    for multiple, weight, decay in ((1, 1.0, 3.2), (2, 0.32, 6.0), (3, 0.12, 9.0)):
        value += weight * math.exp(-decay * t) * math.sin(2.0 * math.pi * freq * multiple * t)
    return attack * value / 1.44


def back_sound():
    notes = ((0.00, 783.99, 0.60), (0.32, 659.26, 0.40))  # onset, frequency, pan (0 left .. 1 right)
    fade_frames = int(0.25 * RATE)
    frames = []
    for n in range(BACK_FRAMES):
        t = n / RATE
        left = right = 0.0
        for onset, freq, pan in notes:
            v = bell(t - onset, freq)
            left += v * math.cos(pan * math.pi / 2.0)
            right += v * math.sin(pan * math.pi / 2.0)
        remaining = BACK_FRAMES - 1 - n
        fade = raised_cosine(remaining / fade_frames)
        gain = 0.5 * 1.41421356 * fade
        frames.append((left * gain, right * gain))
    return frames


def over_sound():
    cycle = 16000
    beep = 1400
    gap = 700
    edge = int(0.004 * RATE)
    tones = (1046.50, 1318.51, 1046.50, 1318.51)
    frames = []
    for n in range(OVER_FRAMES):
        k = n % cycle
        slot, offset = divmod(k, beep + gap)
        value = 0.0
        if slot < len(tones) and offset < beep:
            t = offset / RATE
            env = raised_cosine(offset / edge) * raised_cosine((beep - 1 - offset) / edge)
            phase = 2.0 * math.pi * tones[slot] * t
            value = 0.81 * env * (math.sin(phase) + 0.2 * math.sin(3.0 * phase))
        frames.append((value, value))
    return frames


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'resources', 'sounds')
    os.makedirs(out_dir, exist_ok=True)
    for name, frames, size in (('BackSound.wav', back_sound(), 47044),
                               ('OverSound.wav', over_sound(), 320044)):
        image = wave_image(frames)
        assert len(image) == size, (name, len(image))
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(image)
        print(f'{name}: {len(image)} bytes')


if __name__ == '__main__':
    main()
