#!/usr/bin/env python3
"""Writes the sound loader's seed corpus: small WAV, AIFF and FLAC files that
load ("ok-...") and damaged ones that must be refused ("bad-..."), each a few
KB. The files are written with the system's libsndfile, then broken by hand."""

import ctypes
import ctypes.util
import math
import os
import struct
import sys
import tempfile

SF_FORMAT = {
    "wav": 0x010000, "aiff": 0x020000, "flac": 0x170000,
    "pcm_s8": 0x0001, "pcm_16": 0x0002, "pcm_24": 0x0003, "pcm_32": 0x0004, "pcm_u8": 0x0005,
    "float": 0x0006, "double": 0x0007, "ulaw": 0x0010, "alaw": 0x0011,
    "ima_adpcm": 0x0012, "ms_adpcm": 0x0013,
}
SFM_WRITE = 0x20
SFC_SET_ADD_PEAK_CHUNK = 0x1050


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
lib.sf_open.restype = ctypes.c_void_p
lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
lib.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
lib.sf_writef_float.restype = ctypes.c_int64
lib.sf_close.argtypes = [ctypes.c_void_p]
lib.sf_command.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
lib.sf_strerror.restype = ctypes.c_char_p
lib.sf_strerror.argtypes = [ctypes.c_void_p]


def encode(container, subtype, channels, rate, frames):
    """The bytes of a file holding a chord that differs per channel."""
    values = []
    for i in range(frames):
        for c in range(channels):
            f = 220.0 * (c + 1) + 110.0
            values.append(0.6 * math.sin(2 * math.pi * f * i / rate) * (1 - i / frames))
    info = SfInfo(samplerate=rate, channels=channels, format=SF_FORMAT[container] | SF_FORMAT[subtype])
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "out")
        handle = lib.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
        if not handle:
            sys.exit(f"libsndfile cannot write {container}/{subtype}: {lib.sf_strerror(None).decode()}")
        # The PEAK chunk holds the time of writing; without it the files are the same each run.
        lib.sf_command(handle, SFC_SET_ADD_PEAK_CHUNK, None, 0)
        buf = (ctypes.c_float * len(values))(*values)
        if lib.sf_writef_float(handle, buf, frames) != frames:
            sys.exit(f"short write of {container}/{subtype}")
        lib.sf_close(handle)
        with open(path, "rb") as f:
            return f.read()


def chunk(data, name, order):
    """Offset of a chunk's header in a RIFF ("<") or IFF (">") file."""
    at = 12
    while at + 8 <= len(data):
        size = struct.unpack_from(order + "I", data, at + 4)[0]
        if data[at:at + 4] == name:
            return at
        at += 8 + size + (size & 1)
    raise ValueError(name)


def patch(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


def flip(data, start, count):
    out = bytearray(data)
    for i in range(start, min(start + count, len(out))):
        out[i] ^= 0xA5
    return bytes(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    files = {}

    # Files that load: every container, several encodings, rates and channel counts.
    wav16 = files["ok-wav-pcm16-stereo-48000.wav"] = encode("wav", "pcm_16", 2, 48000, 400)
    files["ok-wav-pcmu8-mono-8000.wav"] = encode("wav", "pcm_u8", 1, 8000, 600)
    files["ok-wav-float-stereo-44100.wav"] = encode("wav", "float", 2, 44100, 300)
    files["ok-wav-pcm24-quad-22050.wav"] = encode("wav", "pcm_24", 4, 22050, 200)
    files["ok-wav-ima-adpcm-mono-11025.wav"] = encode("wav", "ima_adpcm", 1, 11025, 1000)
    files["ok-wav-ms-adpcm-stereo-16000.wav"] = encode("wav", "ms_adpcm", 2, 16000, 600)
    files["ok-wav-ulaw-mono-8000.wav"] = encode("wav", "ulaw", 1, 8000, 800)
    aiff16 = files["ok-aiff-pcm16-stereo-44100.aiff"] = encode("aiff", "pcm_16", 2, 44100, 400)
    files["ok-aiff-pcm24-mono-96000.aiff"] = encode("aiff", "pcm_24", 1, 96000, 600)
    files["ok-aifc-float-stereo-32000.aiff"] = encode("aiff", "float", 2, 32000, 300)
    files["ok-aiff-pcms8-tri-12000.aiff"] = encode("aiff", "pcm_s8", 3, 12000, 400)
    flac16 = files["ok-flac-16-stereo-44100.flac"] = encode("flac", "pcm_16", 2, 44100, 1500)
    files["ok-flac-24-mono-32000.flac"] = encode("flac", "pcm_24", 1, 32000, 1200)
    files["ok-flac-8-stereo-48000.flac"] = encode("flac", "pcm_s8", 2, 48000, 1000)

    # Files that must be refused.
    files["bad-empty.wav"] = b""
    files["bad-text.wav"] = b"This is not a sound, only some words.\n"
    files["bad-wav-cut-header.wav"] = wav16[:30]
    files["bad-wav-cut-data.wav"] = wav16[: len(wav16) // 2]
    fmt = chunk(wav16, b"fmt ", "<")
    files["bad-wav-zero-channels.wav"] = patch(wav16, fmt + 10, "<H", 0)
    files["bad-wav-zero-rate.wav"] = patch(wav16, fmt + 12, "<I", 0)
    files["bad-wav-unknown-encoding.wav"] = patch(wav16, fmt + 8, "<H", 0x7777)
    data = chunk(wav16, b"data", "<")
    files["bad-wav-no-data.wav"] = patch(wav16[: data + 8], data + 4, "<I", 0)
    files["bad-aiff-cut-header.aiff"] = aiff16[:40]
    files["bad-aiff-cut-data.aiff"] = aiff16[: len(aiff16) * 2 // 3]
    comm = chunk(aiff16, b"COMM", ">")
    files["bad-aiff-zero-channels.aiff"] = patch(aiff16, comm + 8, ">H", 0)
    # A zero frame count in COMM: libsndfile counts the frames from SSND instead.
    files["ok-aiff-comm-frames-zero.aiff"] = patch(aiff16, comm + 10, ">I", 0)
    files["bad-flac-cut-header.flac"] = flac16[:20]
    files["bad-flac-cut-frames.flac"] = flac16[: len(flac16) // 2]
    # STREAMINFO (after "fLaC" and its 4-byte block header): the rate is the top
    # 20 bits at offset 18 from the block start.
    files["bad-flac-zero-rate.flac"] = bytes(bytearray(flac16[:18]) + bytes([0, 0, flac16[20] & 0x0F]) + flac16[21:])
    files["bad-flac-damaged-frames.flac"] = flip(flac16, len(flac16) // 3, 64)
    # What libsndfile takes for MPEG audio: a frame sync, or an ID3 tag, then garbage.
    files["bad-mpeg-damaged-frame.mp3"] = b"\xff\xff\x61\xd0" + b"\x7a" * 256
    files["bad-mpeg-id3-one-frame.mp3"] = b"ID3\x03" + bytes(5) + b"\x10" + bytes(16) + b"\xff\xfb\x90\x00" + b"\x55" * 200

    total = 0
    for name, content in sorted(files.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
        total += len(content)
    print(f"{len(files)} files, {total} bytes in {folder}")


if __name__ == "__main__":
    main()
