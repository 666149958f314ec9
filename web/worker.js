// The page's worker: the converter's WebAssembly module runs here, off the
// page's thread, so that the page stays responsive however long a
// conversion takes. This script follows Emscripten's output (which defines
// createTrellim) in the worker's source. It only moves files and text: the
// picked files are mounted, unread, in a folder of the in-memory file
// system, the converter's own functions run there, and their answers go
// back to the page.
//
// Messages from the page, each answered by one message of the type given:
//   {type: 'init', wasm}                 wasm: the gzipped module, base64 -> ready
//   {type: 'pick', id, files, again}     files: {folder, file, print}, folder a
//                                        number for the picked file's folder,
//                                        file its File object, print the
//                                        CRC-32 an earlier worker took of it
//                                        (or null)                   -> picked
// 'described' and 'converted' carry prints: [index in files, CRC-32] of
// every file read whole so far.
//   {type: 'describe', id, sets, nes2}   sets: {folder, pasofile, image}
//                                        (image: pasofile names an image
//                                        made before)                -> described
//   {type: 'convert', id, folder, pasofile, mapNo, nes2, fds, fix, crc}
//                                        (progress before)           -> converted
//                                        (the image as a Blob, with its CRC-32
//                                        when crc is true; with fix,
//                                        pasofile is an image made before,
//                                        repaired as trellim --fix does)
// A conversion whose image the page cannot hold is answered
// {type: 'refused', id, tooLarge: {bytes, limit}} without running.
// Any exception answers {type: 'failed', id, error}; the page then starts a
// new worker, as it does to cancel a conversion. Every message carries a
// request number, which every answer to it carries back.
'use strict';

const EIO = 29;  // Emscripten's errno for an I/O error

let trellim = null;  // the converter's module, once ready
let set = null;      // the picked files: { id, input (their mount), root (where runs happen, a folder
                     // for each of the picked files' folders), folders, prints }
let capture = null;  // { out, err }: the bytes a run writes to standard output and error
let progress = null; // { id, done, total, last } while a conversion reads its files
let unreadable = []; // names the browser refused to read during the operation in hand

// The request in hand: every message about it carries its number, so that
// the page gives each answer to the caller that asked.
let request = 0;

function post(message, transfer = []) {
  self.postMessage({ ...message, request }, transfer);
}

// When each step of the start happened, in milliseconds since the epoch,
// for the page's start-up benchmark (web/startup.mjs): the worker made
// (its time origin), this script run, the module given, decoded from
// base64, unpacked and compiled (the two at once), instantiated, and the
// runtime ready.
const at = () => performance.timeOrigin + performance.now();
const startup = { created: performance.timeOrigin, scriptRun: at() };

// Base64 as the page holds the module: the browser's own decoder where it
// has one, else atob's.
function fromBase64(text) {
  if (Uint8Array.fromBase64) {
    return Uint8Array.fromBase64(text);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

async function init(base64) {
  startup.asked = at();
  const compressed = fromBase64(base64);
  startup.decoded = at();
  // The browser unpacks the module as it compiles it, each part as it
  // comes.
  const unpacking = new DecompressionStream('gzip');
  const writer = unpacking.writable.getWriter();
  writer.write(compressed).catch(() => {});
  writer.close().catch(() => {});
  const module = await WebAssembly.compileStreaming(
      new Response(unpacking.readable, { headers: { 'Content-Type': 'application/wasm' } }));
  startup.compiled = at();
  trellim = await createTrellim({
    stdout(code) {
      if (capture && typeof code === 'number') {
        capture.out.push(code & 0xff);
      }
    },
    stderr(code) {
      if (capture && typeof code === 'number') {
        capture.err.push(code & 0xff);
      }
    },
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => {
        startup.instantiated = at();
        receive(instance, module);
      });
      return {};
    },
  });
  watchReads(trellim.FS);
  growInLargeSteps(trellim.FS);
  startup.ready = at();
}

// The in-memory file system grows a file by an eighth each time it runs out
// of room, which copies a gigabyte of output eight times over. The only file
// a conversion writes is its image, which holds the header and the set's
// files, so the first growth makes room for all of that; beyond it, a file
// doubles.
function growInLargeSteps(FS) {
  const memfs = FS.filesystems.MEMFS;
  const expand = memfs.expandFileStorage;
  memfs.expandFileStorage = (node, capacity) => {
    const current = node.contents ? node.contents.length : 0;
    const expected = progress ? progress.total + 16 : 0;
    expand(node, capacity > current ? Math.max(capacity, current * 2, expected) : capacity);
  };
}

// Every read of a picked file goes through the browser, which answers one
// large request far sooner than many small ones (4 MiB: about 7 ms whole,
// 15 to 20 in 1 MiB reads, in Chromium). So a read asks for up to 16 MiB
// ahead, and the converter's next reads are served from those bytes; they
// are dropped when the operation in hand ends, so that every run reads the
// files afresh, as the command-line converter does.
//
// The browser may refuse a read (a folder, a file changed or gone since it
// was picked). Such a refusal becomes an I/O error that the converter
// reports as it reports any, and the file's name is kept to tell the page.
// Reads also count towards the progress of a conversion.
const readAhead = 16 * 1024 * 1024;
let readBack = null; // { blob, start, bytes }: the last bytes the browser gave

// The largest image the page can offer: the browsers make no Blob of more
// (Firefox 2 GiB, Chromium a little less: 2 GiB - 4 MiB made, 2 GiB - 1 MiB
// refused, measured in both). The command-line converter has no such limit.
const pageImageLimit = 2 ** 31 - 4 * 1024 * 1024;

// A picked file may change on disk after the pick. Chromium then refuses to
// read it, but Firefox gives its new bytes under its old size, so a run
// would mix the file as picked with the file as it is. So the first time
// the worker reads a file whole, in order, it keeps the CRC-32 of its bytes
// (its print); every later whole read must give the same, and the read that
// ends one that does not is refused as the browser refuses one, so the
// converter stops with its own Read Error and makes no image.
const changed = 'changed since it was picked';
let scratch = 0;               // room in the module's memory for the CRC of a piece
const scratchSize = 256 * 1024;

function crcOf(crc, bytes) {
  if (scratch === 0) {
    scratch = trellim._malloc(scratchSize);
  }
  for (let at = 0; at < bytes.length; at += scratchSize) {
    const piece = bytes.subarray(at, at + scratchSize);
    trellim.HEAPU8.set(piece, scratch);
    crc = trellim._trellim_crc32(crc, scratch, piece.length) >>> 0;
  }
  return crc;
}

// Takes the bytes at `position` of `blob` that the browser gave into the
// file's print; false when they end a whole read that differs from the first.
function takePrint(blob, position, bytes) {
  if (!set) {
    return true;
  }
  let print = set.prints.get(blob);
  if (!print) {
    print = { whole: null, crc: 0, next: -1 };
    set.prints.set(blob, print);
  }
  if (position === 0) {
    print.crc = 0;
    print.next = 0;
  }
  if (position !== print.next || bytes.length === 0) {
    print.next = -1;  // not read in order: this read makes no print
    return true;
  }
  print.crc = crcOf(print.crc, bytes);
  print.next += bytes.length;
  if (print.next < blob.size) {
    return true;
  }
  print.next = -1;
  if (print.whole === null) {
    print.whole = print.crc;
  }
  return print.whole === print.crc;
}

function watchReads(FS) {
  const reader = new FileReaderSync();
  // The bytes at `position` of `blob`, from the last read when it holds them.
  // A read the browser refuses leaves nothing behind to be served later.
  const readAt = (blob, position, length) => {
    const cached = readBack && readBack.blob === blob && position >= readBack.start &&
                   position + length <= readBack.start + readBack.bytes.length;
    if (!cached) {
      readBack = null;
      const end = Math.min(blob.size, position + Math.max(length, readAhead));
      const bytes = new Uint8Array(reader.readAsArrayBuffer(blob.slice(position, end)));
      if (!takePrint(blob, position, bytes)) {
        throw new Error(changed);
      }
      readBack = { blob, start: position, bytes };
    }
    const from = position - readBack.start;
    return readBack.bytes.subarray(from, Math.min(from + length, readBack.bytes.length));
  };
  FS.filesystems.WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const blob = stream.node.contents;
    if (position >= blob.size) {
      return 0;
    }
    let bytes;
    try {
      bytes = readAt(blob, position, Math.min(length, blob.size - position));
    } catch (error) {
      const reason = error && error.message === changed ? changed
                                                        : error && error.name ? error.name : String(error);
      unreadable.push({ name: stream.node.name, reason });
      throw new FS.ErrnoError(EIO);
    }
    buffer.set(bytes, offset);
    if (progress) {
      progress.done += bytes.length;
      const now = performance.now();
      if (now - progress.last > 100) {
        progress.last = now;
        post({ type: 'progress', id: progress.id, done: progress.done, total: progress.total });
      }
    }
    return bytes.length;
  };
}

// The largest file whose print a pick takes at once.
const printedAtPick = 1024 * 1024;

// Unmounts and removes the previous set's folders.
function release() {
  if (!set) {
    return;
  }
  const FS = trellim.FS;
  FS.chdir('/');
  for (const folder of set.folders) {
    const path = `${set.root}/${folder}`;
    for (const name of FS.readdir(path)) {
      if (name !== '.' && name !== '..') {
        FS.unlink(`${path}/${name}`);
      }
    }
    FS.rmdir(path);
  }
  FS.rmdir(set.root);
  FS.unmount(set.input);
  FS.rmdir(set.input);
  set = null;
}

// Mounts the picked files, which the browser reads only when the converter
// does, and links them into a folder for each of their folders, where runs
// may also write: the sets of a pick may come from many folders, and files
// of one name from two folders are two files. A file the browser will not
// read at all (a folder, say) is left out and named.
//
// `again`: the same pick for a new worker. Its files are mounted as they
// were picked, none left out: one that the browser refuses now has changed
// since, and the run that reads it names it.
function pick({ id, files, again }) {
  release();
  const FS = trellim.FS;
  const reader = new FileReaderSync();
  const refused = [];
  const readable = [];
  for (const entry of files) {
    try {
      if (!again) {
        reader.readAsArrayBuffer(entry.file.slice(0, 1));
      }
      readable.push(entry);
    } catch (error) {
      refused.push({ name: entry.file.name, folder: entry.folder, reason: error && error.name ? error.name : String(error) });
    }
  }
  const input = `/in-${id}`;
  const root = `/set-${id}`;
  const folders = [...new Set(readable.map((entry) => entry.folder))];
  FS.mkdir(input);
  FS.mount(FS.filesystems.WORKERFS,
           { blobs: readable.map((entry) => ({ name: `${entry.folder}/${entry.file.name}`, data: entry.file })) }, input);
  FS.mkdir(root);
  for (const folder of folders) {
    FS.mkdir(`${root}/${folder}`);
  }
  for (const { folder, file } of readable) {
    FS.symlink(`${input}/${folder}/${file.name}`, `${root}/${folder}/${file.name}`);
  }
  // Prints taken by a worker before this one (the page keeps them across a
  // restart) hold as if this one had taken them. A new pick's small files
  // (parameter files, disk sides) are read whole now, before the page lists
  // the sets: one changed afterwards, while larger files are still being
  // read, is then known as changed wherever a browser reads its new bytes.
  const prints = new Map();
  for (const entry of files) {
    if (entry.print !== undefined && entry.print !== null) {
      prints.set(entry.file, { whole: entry.print, crc: 0, next: -1 });
    } else if (!again && entry.file.size <= printedAtPick && readable.includes(entry)) {
      try {
        const bytes = new Uint8Array(reader.readAsArrayBuffer(entry.file));
        if (bytes.length === entry.file.size) {
          prints.set(entry.file, { whole: crcOf(0, bytes), crc: 0, next: -1 });
        }
      } catch (error) {
        // Read when the run reads it, which then says why.
      }
    }
  }
  set = { id, input, root, folders, prints, files };
  return { type: 'picked', id, unreadable: refused };
}

// The prints taken so far, as [index of the file in the pick, print], for
// the page to give a worker that replaces this one.
function knownPrints() {
  if (!set) {
    return [];
  }
  const known = [];
  set.files.forEach((entry, index) => {
    const print = set.prints.get(entry.file);
    if (print && print.whole !== null) {
      known.push([index, print.whole]);
    }
  });
  return known;
}

// Calls `work` with `text` as a C string in the module's memory. The string
// is allocated, not put on the stack, so no length can overflow it.
function withString(text, work) {
  const size = trellim.lengthBytesUTF8(text) + 1;
  const pointer = trellim._malloc(size);
  trellim.stringToUTF8(text, pointer, size);
  try {
    return work(pointer);
  } finally {
    trellim._free(pointer);
  }
}

// Runs `work` in the folder `folder` of the set picked as `id`.
function inSet(id, folder, work) {
  if (!set || set.id !== id) {
    throw new Error(`set ${id} is not the one picked`);
  }
  if (!set.folders.includes(folder)) {
    throw new Error(`folder ${folder} holds no picked file`);
  }
  trellim.FS.chdir(`${set.root}/${folder}`);
  unreadable = [];
  try {
    return work();
  } finally {
    readBack = null;
    trellim.FS.chdir('/');
  }
}

// The bytes of the set's own files, as the converter finds them in the
// current folder, which a conversion reads and its image holds: other files
// picked beside them count for nothing, however large.
function setSize(pasofile, fds) {
  return withString(pasofile, (name) => trellim._trellim_set_size(name, fds ? 1 : 0));
}

// Reads whole, for their prints, the files of the set that a conversion
// reads and the description did not (disk files, say).
function takePrints(files) {
  const FS = trellim.FS;
  for (const file of files) {
    const { node } = FS.lookupPath(file.name, { follow: true });
    const blob = node.contents;
    const print = set.prints.get(blob);
    if (print && print.whole !== null) {
      continue;
    }
    const stream = FS.open(file.name, 'r');
    try {
      const buffer = new Uint8Array(Math.min(readAhead, blob.size));
      for (let position = 0, got = 1; position < blob.size && got > 0; position += got) {
        got = FS.read(stream, buffer, 0, buffer.length, position);
      }
    } finally {
      FS.close(stream);
    }
  }
}

// The image of a set of `size` bytes, when the page cannot hold it:
// { bytes, limit }; else null.
function tooLarge(size) {
  const bytes = 16 + size;
  return bytes > pageImageLimit ? { bytes, limit: pageImageLimit } : null;
}

// The bytes of a picked file, as the file system finds it in the current
// folder; 0 for none.
function fileSize(name) {
  try {
    return trellim.FS.stat(name).size;
  } catch (error) {
    if (error instanceof trellim.FS.ErrnoError) {
      return 0;
    }
    throw error;
  }
}

// An image made before, as --fix would find it: the same members as a set's
// description where they apply (see trellim_describe_image).
function describeImage(id, folder, pasofile) {
  const found = JSON.parse(withString(pasofile, (name) => trellim.UTF8ToString(trellim._trellim_describe_image(name))));
  const size = fileSize(pasofile);
  return {
    folder, pasofile, set: { ...found, files: [] }, size, outputName: pasofile, fdsName: found.fds_name,
    titleName: titleName(titleOf(found), found.disk), tooLarge: tooLarge(size), unreadable,
  };
}

// The name --titles gives the image of a set the lists name as `title` (a
// .fds with `fds`), or null for none.
function titleName(title, fds) {
  if (!title) {
    return null;
  }
  return withString(title, (text) => trellim.UTF8ToString(trellim._trellim_title_name(text, fds ? 1 : 0)));
}

// The title the lists give a set's data, as a collection's run names its
// image by it: the cartridge's (where its number is one), the dump's, the
// disk's.
function titleOf(found) {
  if (found.known && found.known.map_no !== null && !found.known.boards) {
    return found.known.title;
  }
  if (found.dump) {
    return found.dump.name;
  }
  return found.disk_game && found.disk_game.title ? found.disk_game.title : null;
}

// Describes each of `sets` ({folder, pasofile, image}) as the converter
// finds it, in order.
function describe({ id, sets, nes2 }) {
  const described = sets.map(({ folder, pasofile, image }) => inSet(id, folder, () => {
    if (image) {
      return describeImage(id, folder, pasofile);
    }
    const text = withString(pasofile, (name) => trellim.UTF8ToString(trellim._trellim_describe(name, nes2 ? 1 : 0)));
    const found = JSON.parse(text);
    // A disk set becomes its .fds image unless a number is given: its size
    // is what --fds reads.
    const size = setSize(pasofile, found.disk);
    const large = tooLarge(size);
    if (!large && !found.stops_with) {
      try {
        takePrints(found.files.filter((file) => file.status === 'found' && file.read));
      } catch (error) {
        if (!(error instanceof trellim.FS.ErrnoError)) {
          throw error;
        }
      }
    }
    const outputName = withString(pasofile, (name) => trellim.UTF8ToString(trellim._trellim_output_name(name, 0)));
    const fdsName = withString(pasofile, (name) => trellim.UTF8ToString(trellim._trellim_output_name(name, 1)));
    return {
      folder, pasofile, set: found, size, outputName, fdsName, titleName: titleName(titleOf(found), found.disk),
      tooLarge: large, unreadable,
    };
  }));
  return { type: 'described', id, described, imageLimit: pageImageLimit, prints: knownPrints() };
}

// A picked file that stands where a run writes its output (a folder picked
// after its first conversion holds its earlier game.NES or game.fds) is the
// browser's, which no run may replace: its link is set aside for the run,
// so that the run writes its output as the command line replaces an
// earlier one, and put back afterwards. Returns what to put back.
function setAside(names) {
  const FS = trellim.FS;
  const aside = [];
  for (const name of new Set(names)) {
    try {
      const target = FS.readlink(name);
      FS.unlink(name);
      aside.push({ name, target });
    } catch (error) {
      if (!(error instanceof FS.ErrnoError)) {
        throw error;
      }
    }
  }
  return aside;
}

// Removes what a run wrote at `names` and puts back the links set aside.
function putBack(names, aside) {
  const FS = trellim.FS;
  for (const name of new Set(names)) {
    try {
      FS.unlink(name);
    } catch (error) {
      if (!(error instanceof FS.ErrnoError)) {
        throw error;
      }
    }
  }
  for (const { name, target } of aside) {
    FS.symlink(target, name);
  }
}

const outputNameOf = (pasofile, fds) => withString(pasofile, (name) => trellim.UTF8ToString(trellim._trellim_output_name(name, fds ? 1 : 0)));
const fdsNameOfImage = (image) => withString(image, (name) => trellim.UTF8ToString(trellim._trellim_fixed_fds_name(name)));

let scratchRuns = 0;  // each repair runs in a folder of its own

// Runs `work` in a new folder that holds a copy of the picked image `image`
// (its bytes read now, through the picked file), and removes the folder
// and all in it afterwards. The copy is the run's own, which it may
// replace, as trellim --fix replaces an image; the picked file itself is
// the browser's, which nothing replaces. Without a copy (the browser would
// not read the image) the run reads the picked file, and says so itself.
function withOwnCopy(image, work) {
  const FS = trellim.FS;
  let copy = null;
  try {
    copy = FS.readFile(image);
  } catch (error) {
    if (!(error instanceof FS.ErrnoError)) {
      throw error;
    }
  }
  if (copy === null) {
    return work();
  }
  const folder = `/fix-${++scratchRuns}`;
  FS.mkdir(folder);
  const back = FS.cwd();
  try {
    FS.writeFile(`${folder}/${image}`, copy);
    FS.chdir(folder);
    return work();
  } finally {
    FS.chdir(back);
    for (const name of FS.readdir(folder)) {
      if (name !== '.' && name !== '..') {
        try {
          FS.unlink(`${folder}/${name}`);
        } catch (error) {
          if (!(error instanceof FS.ErrnoError)) {
            throw error;
          }
        }
      }
    }
    try {
      FS.rmdir(folder);
    } catch (error) {
      if (!(error instanceof FS.ErrnoError)) {
        throw error;
      }
    }
  }
}

// With `fds`, a disk set into its .fds image (trellim --fds; mapNo and
// nes2 unused). With `fix`, the image `pasofile` made before repaired
// (trellim --fix), in a copy of its own.
function convert({ id, folder, pasofile, mapNo, nes2, fds, fix, crc, row }) {
  const size = inSet(id, folder, () => (fix ? fileSize(pasofile) : setSize(pasofile, fds)));
  const large = tooLarge(size);
  if (large) {
    post({ type: 'refused', id, tooLarge: large });
    return;
  }
  capture = { out: [], err: [] };
  progress = { id, done: 0, total: size, last: 0 };
  try {
    const run = () => withString(pasofile, (name) => {
      const FS = trellim.FS;
      const outputs = fix ? [pasofile, fdsNameOfImage(pasofile)] : [outputNameOf(pasofile, fds)];
      const aside = setAside(fix ? outputs.slice(1) : outputs);
      try {
        const mode = fix ? (nes2 ? 4 : 3) : fds ? 2 : nes2 ? 1 : 0;
        const status = withString(mapNo, (number) => trellim._trellim_convert(name, number, mode));
        // A repaired image is the image itself, or the .fds an old disk
        // image becomes, which is then the run's new file.
        const outputName = fix && fileSize(outputs[1]) > 0 ? outputs[1] : outputs[0];
        let blob = null;
        let imageCrc = null;
        if (status === 0) {
          // The image goes to the page as a Blob only, made here: making one
          // copies the image into the browser's own storage, which for a
          // large image would hold up the page's thread for seconds. The page
          // holds no other copy of it; the preview reads it from the Blob.
          const { node } = FS.lookupPath(outputName);
          const image = node.contents.subarray(0, node.usedBytes);
          blob = new Blob([image], { type: 'application/octet-stream' });
          if (crc) {
            imageCrc = crcOf(0, image);
          }
        }
        // The run's row in a collection's report, where the page keeps one.
        const reportRow = row ? withString(row.set, (set) => withString(row.image, (image) =>
          trellim.UTF8ToString(trellim._trellim_csv_row(set, image, 0, 1)))) : null;
        return { type: 'converted', id, status, outputName, blob, crc: imageCrc, unreadable, row: reportRow };
      } finally {
        putBack(fix ? outputs.slice(1) : outputs, aside);
      }
    });
    const answer = inSet(id, folder, () => (fix ? withOwnCopy(pasofile, run) : run()));
    answer.report = new Uint8Array(capture.out);
    answer.advice = new Uint8Array(capture.err);
    answer.setSize = progress.total;
    answer.prints = knownPrints();
    post(answer);
  } finally {
    capture = null;
    progress = null;
  }
}

// A collection's report as --all --report writes it, for the sets a batch
// took in order: each either the row its run gave (`row`) or a set the
// page passed over (`set`, `reason`); and the summary of `counts`
// ({converted, already, failed}).
function report({ id, rows, counts }) {
  const csv = [trellim.UTF8ToString(trellim._trellim_csv_header())];
  for (const entry of rows) {
    csv.push(entry.row ?? withString(entry.set, (set) => withString(entry.reason, (reason) =>
      trellim.UTF8ToString(trellim._trellim_csv_row(set, 0, reason, 0)))));
  }
  const summary = trellim.UTF8ToString(trellim._trellim_summary(counts.converted, counts.already, counts.failed, 0));
  return { type: 'report', id, csv: csv.join(''), summary };
}

// Messages that come while the module is still starting wait for it, in
// the order they came.
let started = null;

self.onmessage = async (event) => {
  const message = event.data;
  try {
    if (message.type === 'init') {
      started = init(message.wasm);
      await started;
      request = message.request;
      post({ type: 'ready', startup });
      return;
    }
    await started;
    // What follows runs to its end before any other message is taken, so
    // every answer and progress report carries this request's number.
    request = message.request;
    switch (message.type) {
      case 'pick':
        post(pick(message));
        break;
      case 'describe':
        post(describe(message));
        break;
      case 'convert':
        convert(message);
        break;
      case 'report':
        post(report(message));
        break;
      default:
        throw new Error(`unknown message ${message.type}`);
    }
  } catch (error) {
    request = message.request;
    post({ type: 'failed', id: message.id, error: String(error && error.message ? error.message : error) });
  }
};
