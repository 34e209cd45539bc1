#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk, the Shell Link format) starts, one field a line:
target=, arguments=, workdir=, icon=, iconindex=, show=. The target comes from the link's
local path; fields the link does not carry print empty."""
import struct
import sys


def read_link(data: bytes) -> dict:
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    icon_index, show = struct.unpack_from("<iI", data, 0x38)
    unicode = bool(flags & 0x80)
    position = 0x4C
    fields = {"target": "", "arguments": "", "workdir": "", "icon": "",
              "iconindex": str(icon_index), "show": str(show)}
    if flags & 0x01:  # item id list of the target
        size, = struct.unpack_from("<H", data, position)
        position += 2 + size
    if flags & 0x02:  # link info: the target's local path
        info = data[position:]
        size, header_size, info_flags = struct.unpack_from("<III", info, 0)
        if info_flags & 0x01:
            base_offset, = struct.unpack_from("<I", info, 16)
            suffix_offset, = struct.unpack_from("<I", info, 24)
            if header_size >= 0x24:
                base_offset_w, suffix_offset_w = struct.unpack_from("<II", info, 28)
                base = info[base_offset_w:].decode("utf-16-le").split("\0", 1)[0]
                suffix = info[suffix_offset_w:].decode("utf-16-le").split("\0", 1)[0]
            else:
                base = info[base_offset:].split(b"\0", 1)[0].decode("cp1252")
                suffix = info[suffix_offset:].split(b"\0", 1)[0].decode("cp1252")
            fields["target"] = base + suffix
        position += size
    for flag, name in ((0x04, None), (0x08, None), (0x10, "workdir"), (0x20, "arguments"),
                       (0x40, "icon")):
        if not flags & flag:
            continue
        count, = struct.unpack_from("<H", data, position)
        position += 2
        length = count * 2 if unicode else count
        raw = data[position:position + length]
        position += length
        if name:
            fields[name] = raw.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
    return fields


def main() -> int:
    with open(sys.argv[1], "rb") as link:
        fields = read_link(link.read())
    for name in ("target", "arguments", "workdir", "icon", "iconindex", "show"):
        print(f"{name}={fields[name]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
