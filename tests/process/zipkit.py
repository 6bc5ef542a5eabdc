"""Small zip packages with the structure an APK signature has, built byte by byte, for the
device's install checks: an APK Signing Block goes between the entries and the central
directory, whose offset the end record then points past it."""
import io
import struct
import zipfile

V2, V3, V31 = 0x7109871A, 0xF05368C0, 0x1B93AD61
VERITY_PADDING = 0x42726577  # a pair apksigner adds that signs nothing
MAGIC = b"APK Sig Block 42"


def plain_zip(entries, comment=b""):
    """A zip of the named entries (name -> bytes), stored uncompressed."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for name, data in entries.items():
            z.writestr(name, data)
        z.comment = comment
    return out.getvalue()


def signers(*lengths):
    """A pair value as the v2 and v3 schemes have it: a length-prefixed list of signers."""
    body = b"".join(struct.pack("<I", n) + b"\x5a" * n for n in lengths)
    return struct.pack("<I", len(body)) + body


def signing_block(pairs, magic=MAGIC, size_delta=0, overlong=0):
    """(id, value) pairs as a block: its size, the pairs, its size again, the magic. The deltas
    spoil it: the second size by `size_delta`, each pair's length by `overlong`."""
    body = b"".join(struct.pack("<QI", 4 + len(value) + overlong, ident) + value for ident, value in pairs)
    size = len(body) + 8 + 16
    return struct.pack("<Q", size) + body + struct.pack("<Q", size + size_delta) + magic


def end_record(data):
    at = data.rindex(b"PK\x05\x06")
    return at, struct.unpack_from("<HIIH", data, at + 10)


def with_block(data, block, gap=b""):
    """The zip with `block` (and `gap` after it) put right before its central directory."""
    at, (entries, size, offset, comment) = end_record(data)
    shifted = offset + len(block) + len(gap)
    eocd = data[at:at + 10] + struct.pack("<HIIH", entries, size, shifted, comment) + data[at + 22:]
    return data[:offset] + block + gap + data[offset:at] + eocd


def as_zip64(data):
    """The same zip with a Zip64 end record: the classic record then holds only its markers."""
    at, (entries, size, offset, comment) = end_record(data)
    record = (b"PK\x06\x06" + struct.pack("<QHHII", 44, 45, 45, 0, 0)
              + struct.pack("<QQQQ", entries, entries, size, offset))
    locator = b"PK\x06\x07" + struct.pack("<IQI", 0, at, 1)
    eocd = (b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, comment)
            + data[at + 22:])
    return data[:at] + record + locator + eocd


def signed_zip(entries, scheme=V2):
    """A zip whose signing block names one signer of the scheme (v2 by default)."""
    return with_block(plain_zip(entries), signing_block([(scheme, signers(40))]))
