"""Zip packages laid out byte by byte, and the small changes a package may suffer after its
signing, for the device's install checks."""
import io
import struct
import zipfile


def laid_out_zip(entries):
    """A zip of (name, bytes, layout) entries, in order: layout "deflated", or (modulus, remainder)
    for an entry stored with its data at an offset of that remainder, padded in its extra field
    as zipalign pads."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, layout in entries:
            info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
            if layout == "deflated":
                info.compress_type = zipfile.ZIP_DEFLATED
            else:
                modulus, remainder = layout
                start = out.tell() + 30 + len(name.encode())
                info.extra = b"\0" * ((remainder - start) % modulus)
            z.writestr(info, data)
    return out.getvalue()


def end_record(data):
    """Where the end of central directory record is, and its entry count, directory size and offset."""
    at = data.rindex(b"PK\x05\x06")
    entries, size, offset = struct.unpack_from("<HII", data, at + 10)
    return at, entries, size, offset


def flipped(data, at, mask=0x01):
    """The bytes with the one at `at` changed."""
    return data[:at] + bytes([data[at] ^ mask]) + data[at + 1:]


def with_entry_added(data, name="extra.txt", content=b"added later\n"):
    """The zip with one more entry, as a zip tool appends it: where the central directory was."""
    out = io.BytesIO(data)
    with zipfile.ZipFile(out, "a") as z:
        z.writestr(name, content)
    return out.getvalue()
