"""Reads and rewrites the TAVI plug-in's state chunk in a saved Ardour session.

Ardour keeps the chunk of a VST 2 plug-in that offers one (effFlagsProgramChunks) as base64
text in a <chunk> element of the plug-in's processor. The chunk's layout is core/StateChunk.h:
the bytes TAVS, the version (1 or 2), the number of parameters, their values (32-bit floats),
the file name's length and the name, and in version 2 the editor's scale the user chose (a
32-bit float, 0 for none), all little-endian.

  session_chunk.py show SESSION.ardour          prints the file name and the File Out switch
  session_chunk.py choose SESSION.ardour NAME   makes NAME the recording's file and switches
                                                File Out on, as the options page does
"""

import base64
import struct
import sys
import xml.etree.ElementTree as ElementTree

MAGIC = b"TAVS"
FILE_OUT = 94


def tavi_chunks(tree):
    for element in tree.iter("chunk"):
        data = base64.b64decode((element.text or "").strip())
        if data[:4] == MAGIC:
            yield element, data


def read(data):
    version, count = struct.unpack_from("<II", data, 4)
    values = list(struct.unpack_from("<%df" % count, data, 12))
    at = 12 + 4 * count
    (length,) = struct.unpack_from("<I", data, at)
    name = data[at + 4 : at + 4 + length].decode()
    end = at + 4 + length
    scale = struct.unpack_from("<f", data, end)[0] if version == 2 and end + 4 == len(data) else 0.0
    if version not in (1, 2) or end + (4 if version == 2 else 0) != len(data):
        raise ValueError("not a chunk of version 1 or 2 of %d bytes" % len(data))
    return values, name, scale


def write(values, name, scale):
    encoded = name.encode()
    return (MAGIC + struct.pack("<II", 2, len(values)) + struct.pack("<%df" % len(values), *values)
            + struct.pack("<I", len(encoded)) + encoded + struct.pack("<f", scale))


def main():
    command, path = sys.argv[1], sys.argv[2]
    tree = ElementTree.parse(path)
    chunks = list(tavi_chunks(tree))
    if len(chunks) != 1:
        print("FAIL: %d TAVI chunks in %s" % (len(chunks), path))
        return 1
    element, data = chunks[0]
    values, name, scale = read(data)
    if command == "show":
        print("FILE %s" % name)
        print("FILE_OUT %g" % values[FILE_OUT])
        return 0
    values[FILE_OUT] = 1.0
    element.text = base64.b64encode(write(values, sys.argv[3], scale)).decode()
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
