#!/usr/bin/env python3
"""Writes data/root/bin/Tessil560.frh: our own small firmware image as Motorola S2 records.

The image holds a block of code at the start of flash, a calibration table, the 38-byte
identification at 00FFC000 (stamp 01 03 12 01 20 09: version 1.03 of 12/01/2009) and a vector
table at the top of flash. Everything else stays erased (0xFF). Run it again after changing it;
the build does not depend on it.

With --large PATH it writes instead an image the size of a real firmware: code filling most of
every sector of data/root/bin/Flash.ini, with a few erased holes, and the same identification and
vectors (the tests' and the benchmark's large image).
"""
import argparse
import pathlib

ID_ADDRESS = 0x00FFC000
STAMP = bytes([0x01, 0x03, 0x12, 0x01, 0x20, 0x09])
NAME = b"TESSIL560 SEQUENTIAL GAS ECU"
RECORD_DATA = 32


def identification():
    ident = STAMP + NAME
    return ident + b" " * (38 - len(ident))


def pseudo_code(length, seed):
    """Deterministic bytes that look like code rather than a pattern."""
    out = bytearray()
    x = seed
    for _ in range(length):
        x = (1103515245 * x + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


def vectors():
    table = bytearray()
    for i in range(64):
        target = 0x00FC0000 + 0x40 * (i % 16)
        table += bytes([(target >> 8) & 0xFF, target & 0xFF])
    return bytes(table)


def s_record(kind, address_bytes, address, data):
    payload = address.to_bytes(address_bytes, "big") + data
    count = len(payload) + 1
    checksum = (~(count + sum(payload))) & 0xFF
    return "S%d%02X%s%02X" % (kind, count, payload.hex().upper(), checksum)


def records(address, data):
    for off in range(0, len(data), RECORD_DATA):
        yield s_record(2, 3, address + off, data[off:off + RECORD_DATA])


def large_regions():
    """Most of every 32 KiB sector of the installed layout: 30 KiB of code in three pieces with
    erased gaps between them; the last sector keeps room for the identification and the vectors."""
    regions = []
    for k, sector in enumerate(range(0x00FC0000, 0x00FF8000, 0x8000)):
        for piece in range(3):
            start = sector + piece * 0x2A00
            regions.append((start, pseudo_code(0x2800, 1000 + 3 * k + piece)))
    regions.append((0x00FF8000, pseudo_code(0x3000, 77)))
    regions.append((ID_ADDRESS, identification()))
    regions.append((0x00FFD000, bytes(range(256)) * 8))
    regions.append((0x00FFFF80, vectors()))
    return regions


def write_image(target, name, regions):
    lines = [s_record(0, 2, 0, name.encode("ascii")), "[AdrFrmwarEcu]", "%08X" % ID_ADDRESS]
    for address, data in regions:
        lines.extend(records(address, data))
    lines.append(s_record(8, 3, 0x00FC0000, b""))
    target.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--large", metavar="PATH", help="write the large test image to PATH instead")
    args = parser.parse_args()
    if args.large:
        write_image(pathlib.Path(args.large), "Tessil560_large.frh", large_regions())
        return
    regions = [
        (0x00FC0000, pseudo_code(1024, 560)),
        (0x00FD0000, pseudo_code(256, 3)),
        (0x00FE8000, bytes(range(256)) * 2),
        (ID_ADDRESS, identification()),
        (0x00FFFF80, vectors()),
    ]
    target = pathlib.Path(__file__).resolve().parent.parent / "data/root/bin/Tessil560.frh"
    write_image(target, "Tessil560.frh", regions)


if __name__ == "__main__":
    main()
