#!/usr/bin/env python3
"""Writes the profile file of a fresh profile, independently of the C++ writer, from the
table of the profile layout: the expected bytes of a reset profile named "Ann".

usage: make_golden_profile.py OUTPUT [NAME]
"""
import sys

options = [
    ("3D level", "5"), ("language", "0"), ("subtitles", "false"), ("blood", "true"),
    ("avatar", "true"), ("master volume", "5"), ("voice volume", "5"), ("music volume", "5"),
    ("master muted", "false"), ("voice muted", "false"), ("music muted", "false"),
    ("mouse sensitivity", "5"), ("motion crosshair", "true"), ("spare flag", "true"),
    ("pad sensitivity", "5"), ("vibration", "true"), ("light-gun crosshair", "true"),
]


def profile_lines(name):
    lines = [value for _, value in options]
    lines.append("")  # online nick
    lines.append("0")  # control schema
    for mission in range(24):
        unlocked = "true" if mission == 22 else "false"
        lines += [unlocked, "false"] + ["0"] * 10
    lines.append("0")  # armory points
    for pair in [(1, 1), (3, 1)] + [(-1, -1)] * 12:
        lines += [str(pair[0]), str(pair[1])]
    lines.append("0" * 16)
    lines.append("false")  # invert axis
    lines.append("Name:" + name)
    assert len(lines) == 339
    return lines


def main():
    name = sys.argv[2] if len(sys.argv) > 2 else "Ann"
    with open(sys.argv[1], "w", encoding="utf-8-sig", newline="") as out:
        out.write("\n".join(profile_lines(name)))


if __name__ == "__main__":
    main()
