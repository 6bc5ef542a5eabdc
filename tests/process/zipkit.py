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


def prefixed(data):
    return struct.pack("<I", len(data)) + data


def certified_signers(certificate):
    """A v2 or v3 pair value of one signer whose signed data names `certificate` (no digests,
    signatures or key: the device does not check them)."""
    signed_data = prefixed(b"") + prefixed(prefixed(certificate)) + prefixed(b"")
    return prefixed(prefixed(prefixed(signed_data) + prefixed(b"") + prefixed(b"")))


ANDROID_NAMESPACE = "http://schemas.android.com/apk/res/android"
# The android: attributes the device reads, with the resource IDs aapt maps their names to.
RESOURCE_IDS = {"minSdkVersion": 0x0101020C, "targetSdkVersion": 0x01010270, "extractNativeLibs": 0x010104EA}
STRING, INT, BOOLEAN = 0x03, 0x10, 0x12
NO_INDEX = 0xFFFFFFFF


def chunk(kind, header_rest, body):
    """A resource chunk: type, header size, total size, the rest of its header, its body."""
    header = 8 + len(header_rest)
    return struct.pack("<HHI", kind, header, header + len(body)) + header_rest + body


def string_pool(strings, utf8):
    data, offsets = b"", b""
    for text in strings:
        offsets += struct.pack("<I", len(data))
        if utf8:
            encoded = text.encode()
            data += bytes([len(text), len(encoded)]) + encoded + b"\0"
        else:
            data += struct.pack("<H", len(text)) + text.encode("utf-16-le") + b"\0\0"
    data += b"\0" * (-len(data) % 4)
    header = struct.pack("<IIIII", len(strings), 0, 0x100 if utf8 else 0, 28 + len(offsets), 0)
    return chunk(0x0001, header, offsets + data)


def binary_manifest(package="org.example.check", target_sdk=None, min_sdk=None, extract_native_libs=None,
                    utf8=False):
    """AndroidManifest.xml compiled as aapt compiles it: a string pool (UTF-16, or UTF-8 as aapt2
    writes it), the resource IDs of the android: attribute names, then <manifest package> with
    <uses-sdk> and <application>. An SDK version given as text is a codename."""
    sdk = [(name, STRING if isinstance(value, str) else INT, value)
           for name, value in (("minSdkVersion", min_sdk), ("targetSdkVersion", target_sdk)) if value is not None]
    application = ([] if extract_native_libs is None
                   else [("extractNativeLibs", BOOLEAN, NO_INDEX if extract_native_libs else 0)])
    elements = [("manifest", [("package", STRING, package)]), ("uses-sdk", sdk), ("application", application)]
    strings = list(RESOURCE_IDS) + ["android", ANDROID_NAMESPACE, "package", "manifest", "uses-sdk",
                                    "application", package] + [v for _, t, v in sdk if t == STRING]
    node = struct.pack("<II", 1, NO_INDEX)  # line number, no comment

    def attribute(name, kind, value):
        namespace = strings.index(ANDROID_NAMESPACE) if name in RESOURCE_IDS else NO_INDEX
        raw = strings.index(value) if kind == STRING else NO_INDEX
        data = strings.index(value) if kind == STRING else value
        return struct.pack("<IIIHBBI", namespace, strings.index(name), raw, 8, 0, kind, data)

    def start(name, attributes):
        return chunk(0x0102, node, struct.pack("<IIHHHHHH", NO_INDEX, strings.index(name), 20, 20,
                                               len(attributes), 0, 0, 0)
                     + b"".join(attribute(*a) for a in attributes))

    def end(name):
        return chunk(0x0103, node, struct.pack("<II", NO_INDEX, strings.index(name)))

    namespace = struct.pack("<II", strings.index("android"), strings.index(ANDROID_NAMESPACE))
    (root, root_attributes), *children = elements
    body = (string_pool(strings, utf8) + chunk(0x0180, b"", b"".join(struct.pack("<I", i) for i in RESOURCE_IDS.values()))
            + chunk(0x0100, node, namespace) + start(root, root_attributes)
            + b"".join(start(name, a) + end(name) for name, a in children)
            + end(root) + chunk(0x0101, node, namespace))
    return chunk(0x0003, b"", body)


def signed_apk(certificate, *entries, manifest=None):
    """A package: its binary manifest (by default org.example.check, targeting SDK 30), deflated,
    then the laid-out entries, with one v2 signer naming `certificate`."""
    manifest = binary_manifest(target_sdk=30) if manifest is None else manifest
    laid_out = laid_out_zip([("AndroidManifest.xml", manifest, "deflated"), *entries])
    return with_block(laid_out, signing_block([(V2, certified_signers(certificate))]))
