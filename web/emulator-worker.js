// The preview's worker: jsnes runs here, off the page's thread, so that
// loading an image (which for large character data takes the emulator half
// a second and more) and running it never hold up the page. This script
// follows jsnes as published (which defines jsnes) and the preview's own
// boards (mappers/, which define previewBoards) in the worker's source.
// The page (preview.js) owns the canvas, the keys, the pad and the sound;
// this worker owns the emulator.
//
// Messages from the page, each with the number of the image they are for
// (`run`); answers to an earlier image's messages are the page's to drop:
//   {type: 'load', run, image, sampleRate}  -> {type: 'loaded', ms, board, mapper}
//                                              or {type: 'refused', error}
//     (image: the iNES image as a Blob, which this worker reads; ms: how long
//     reading and loading it took here; board: the name of the board the
//     emulator runs it on, mapper: its mapper number)
//   {type: 'frames', run, count, pixels}    -> {type: 'frame', count, pixels, samples}
//     (pixels: a frame's buffer to draw into again, or null)
//                                              or {type: 'crashed', error}
//   {type: 'button', run, down, button}     (no answer)
//   {type: 'reset', run}                    (no answer; the next frames start afresh)
//   {type: 'stop', run}                     (no answer)
'use strict';

previewBoards.install(jsnes);

const width = 256;
const height = 240;

let nes = null;
let run = 0;              // the image the emulator holds
let pixels = null;        // the last frame, as RGBA in 32 bits
let samples = [];         // the sound of the frames in hand

// jsnes reads a NES 2.0 header, but takes program data in 16 KiB banks and
// character data in 4 KiB ones: a smaller size, which the exponent form says
// exactly, would leave the rest of its bank empty. The cartridge's own
// address lines repeat a small chip across its window, so the emulator is
// given the data repeated to a whole bank, under a header that counts whole
// banks. The image itself is never changed.
function forEmulator(image) {
  const nes2 = image.length >= 16 && (image[7] & 0x0c) === 0x08;
  const exponentSize = (low) => 2 ** (low >> 2) * ((low & 3) * 2 + 1);
  const prgSmall = nes2 && (image[9] & 0x0f) === 0x0f && exponentSize(image[4]) < 16384;
  const chrSmall = nes2 && (image[9] >> 4) === 0x0f && exponentSize(image[5]) < 8192;
  if (!prgSmall && !chrSmall) {
    return image;
  }
  const prgSize = (image[9] & 0x0f) === 0x0f ? exponentSize(image[4]) : 16384 * image[4];
  const chrSize = (image[9] >> 4) === 0x0f ? exponentSize(image[5]) : 8192 * image[5];
  const repeated = (bytes, size) => {
    const whole = new Uint8Array(size);
    for (let at = 0; at < size; at += bytes.length) {
      whole.set(bytes.subarray(0, Math.min(bytes.length, size - at)), at);
    }
    return whole;
  };
  const prg = image.subarray(16, 16 + prgSize);
  const chr = image.subarray(16 + prgSize, 16 + prgSize + chrSize);
  const prgWhole = prgSmall ? repeated(prg, 16384) : prg;
  const chrWhole = chrSmall && chr.length > 0 ? repeated(chr, 8192) : chr;
  const out = new Uint8Array(16 + prgWhole.length + chrWhole.length);
  out.set(image.subarray(0, 16));
  if (prgSmall) {
    out[4] = 1;
    out[9] &= 0xf0;
  }
  if (chrSmall && chr.length > 0) {
    out[5] = 1;
    out[9] &= 0x0f;
  }
  out.set(prgWhole, 16);
  out.set(chrWhole, 16 + prgWhole.length);
  return out;
}

function binaryString(image) {
  let text = '';
  for (let i = 0; i < image.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, image.subarray(i, i + 0x8000));
  }
  return text;
}

const errorText = (error) => String(error && error.message ? error.message : error);

function load({ image, sampleRate }) {
  nes = null;
  const loading = new jsnes.NES({
    // jsnes gives 0xBBGGRR per pixel; the canvas wants RGBA bytes, which on
    // a little-endian machine is 0xAABBGGRR in 32 bits.
    onFrame(buffer) {
      for (let i = 0; i < width * height; ++i) {
        pixels[i] = 0xff000000 | buffer[i];
      }
    },
    onAudioSample(left, right) {
      samples.push((left + right) / 2);
    },
    sampleRate,
  });
  const started = performance.now();
  try {
    const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(image));
    loading.loadROM(binaryString(forEmulator(bytes)));
  } catch (error) {
    return { type: 'refused', error: errorText(error) };
  }
  nes = loading;
  return {
    type: 'loaded', ms: performance.now() - started, board: loading.mmap.constructor.mapperName,
    mapper: loading.rom.mapperType,
  };
}

// Runs `count` frames and gives the page the last one and their sound. The
// page hands back the buffer of a frame it has drawn, so frames make no
// garbage.
function frames({ count, pixels: buffer }) {
  pixels = buffer || new Uint32Array(width * height);
  samples = [];
  try {
    for (let i = 0; i < count; ++i) {
      nes.frame();
    }
  } catch (error) {
    // The game has run into something the emulator cannot go on from.
    // Reset starts it again.
    return [{ type: 'crashed', error: errorText(error) }];
  }
  const sound = Float32Array.from(samples);
  return [{ type: 'frame', count, pixels, samples: sound }, [pixels.buffer, sound.buffer]];
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'load') {
    run = message.run;
    self.postMessage({ ...load(message), run });
    return;
  }
  if (message.run !== run || !nes) {
    return;  // for an image this worker no longer holds
  }
  switch (message.type) {
    case 'frames': {
      const [answer, transfer = []] = frames(message);
      self.postMessage({ ...answer, run }, transfer);
      break;
    }
    case 'button':
      (message.down ? nes.buttonDown : nes.buttonUp).call(nes, 1, jsnes.Controller[message.button]);
      break;
    case 'reset':
      nes.reloadROM();
      break;
    case 'stop':
      nes = null;
      break;
    default:
      break;
  }
};
