// A ZIP archive, written as it goes: each entry is stored as it is (method
// 0; NES images hardly compress, and a stored entry is its Blob as the
// worker made it, which the page never copies), between the small headers
// the format asks for, with names in UTF-8. The archive is one Blob of
// those parts, made at the end; the browser holds the parts, so the page
// holds no copy of any image. Without the format's 64-bit extension, an
// archive stays under 4 GiB and 65,535 entries, and under the `limit` it is
// made with (what a browser holds in one Blob); `fits` says whether one
// more entry does.
const zipArchive = (() => {
  'use strict';

  const encoder = new TextEncoder();
  const maxBytes = 0xffffffff;
  const maxEntries = 0xffff;
  const localSize = 30;
  const centralSize = 46;
  const endSize = 22;

  const crcTable = Array.from({ length: 256 }, (_, byte) => {
    let entry = byte;
    for (let bit = 0; bit < 8; ++bit) {
      entry = entry & 1 ? (entry >>> 1) ^ 0xedb88320 : entry >>> 1;
    }
    return entry >>> 0;
  });

  // The CRC-32 of a few bytes (a report); the worker takes the images'.
  function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) {
      crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    }
    return (crc ^ 0xffffffff) >>> 0;
  }

  // The time and date fields of MS-DOS, which ZIP keeps, in local time.
  function dosDateTime(date) {
    const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      day: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  function create(limit = maxBytes, date = new Date()) {
    const most = Math.min(limit, maxBytes);
    const { time, day } = dosDateTime(date);
    const parts = [];
    const central = [];
    let offset = 0;       // bytes of the entries so far
    let centralBytes = 0; // bytes of their central directory

    // The fields that the local header and the central directory share.
    function common(view, at, nameLength, crc, size) {
      view.setUint16(at, 20, true);          // version needed: 2.0
      view.setUint16(at + 2, 0x0800, true);  // the name is UTF-8
      view.setUint16(at + 4, 0, true);       // stored
      view.setUint16(at + 6, time, true);
      view.setUint16(at + 8, day, true);
      view.setUint32(at + 10, crc, true);
      view.setUint32(at + 14, size, true);   // compressed size
      view.setUint32(at + 18, size, true);   // size
      view.setUint16(at + 22, nameLength, true);
      view.setUint16(at + 24, 0, true);      // no extra field
    }

    return {
      // The bytes an entry named `name` of `size` bytes takes: its local
      // header, its data and its place in the central directory.
      room(name, size) {
        return localSize + centralSize + 2 * encoder.encode(name).length + size;
      },

      // Whether an entry named `name` of `size` bytes, and `reserve` bytes of
      // entries still to come, keep the archive within its limits.
      fits(name, size, reserve = 0) {
        const nameLength = encoder.encode(name).length;
        const total = offset + localSize + nameLength + size + reserve + centralBytes + centralSize +
                      nameLength + endSize;
        return central.length + 1 < maxEntries && total <= most;
      },

      // Adds `blob`, whose CRC-32 is `crc`, as `name`.
      add(name, blob, crc) {
        const nameBytes = encoder.encode(name);
        if (!this.fits(name, blob.size)) {
          throw new Error('the archive would pass its limit of bytes or entries');
        }
        const local = new Uint8Array(localSize + nameBytes.length);
        const localView = new DataView(local.buffer);
        localView.setUint32(0, 0x04034b50, true);
        common(localView, 4, nameBytes.length, crc, blob.size);
        local.set(nameBytes, localSize);

        const entry = new Uint8Array(centralSize + nameBytes.length);
        const view = new DataView(entry.buffer);
        view.setUint32(0, 0x02014b50, true);
        view.setUint16(4, 20, true);         // made by: MS-DOS attributes, 2.0
        common(view, 6, nameBytes.length, crc, blob.size);
        view.setUint16(32, 0, true);         // no comment
        view.setUint16(34, 0, true);         // disk 0
        view.setUint16(36, 0, true);         // internal attributes
        view.setUint32(38, 0, true);         // external attributes
        view.setUint32(42, offset, true);    // where its local header is
        entry.set(nameBytes, centralSize);

        parts.push(local, blob);
        central.push(entry);
        offset += local.length + blob.size;
        centralBytes += entry.length;
      },

      // The archive, as one Blob.
      finish() {
        const end = new DataView(new ArrayBuffer(endSize));
        end.setUint32(0, 0x06054b50, true);
        end.setUint16(4, 0, true);           // this disk
        end.setUint16(6, 0, true);           // the directory's disk
        end.setUint16(8, central.length, true);
        end.setUint16(10, central.length, true);
        end.setUint32(12, centralBytes, true);
        end.setUint32(16, offset, true);
        end.setUint16(20, 0, true);          // no comment
        return new Blob([...parts, ...central, end.buffer], { type: 'application/zip' });
      },
    };
  }

  return { create, crc32 };
})();
