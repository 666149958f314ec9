// The preview: the one module of the page that owns the emulator, jsnes,
// bundled into the page as published. The rest of the page calls these
// functions and never jsnes itself. It shows an image on a 256 x 240 canvas,
// takes keys only from that canvas and a standard gamepad, and plays sound
// only once asked to.
const preview = (() => {
  'use strict';

  const width = 256;
  const height = 240;
  const frameMs = 1000 / 60;

  // jsnes's buttons, by the key that presses them while the canvas has focus.
  const keyButtons = {
    ArrowUp: 'BUTTON_UP', ArrowDown: 'BUTTON_DOWN', ArrowLeft: 'BUTTON_LEFT',
    ArrowRight: 'BUTTON_RIGHT', KeyX: 'BUTTON_A', KeyZ: 'BUTTON_B',
    Enter: 'BUTTON_START', Space: 'BUTTON_SELECT',
  };
  // A standard gamepad's buttons, by their index in the Gamepad API.
  const padButtons = {
    0: 'BUTTON_A', 1: 'BUTTON_B', 8: 'BUTTON_SELECT', 9: 'BUTTON_START',
    12: 'BUTTON_UP', 13: 'BUTTON_DOWN', 14: 'BUTTON_LEFT', 15: 'BUTTON_RIGHT',
  };

  let canvas = null;
  let context = null;
  let pixels = null;
  let pixels32 = null;
  let nes = null;
  let running = false;
  let frameRequest = 0;
  let last = 0;
  let owed = 0;
  let frames = 0;
  let padPressed = {};
  let audio = null;  // { context, node, samples, read, write } once sound is on
  let soundOn = false;
  let onCrash = () => {};

  function onFrame(buffer) {
    // jsnes gives 0xBBGGRR per pixel; the canvas wants RGBA bytes, which on
    // a little-endian machine is 0xAABBGGRR in 32 bits.
    for (let i = 0; i < width * height; ++i) {
      pixels32[i] = 0xff000000 | buffer[i];
    }
    context.putImageData(pixels, 0, 0);
    frames += 1;
  }

  function onAudioSample(left, right) {
    if (!audio) {
      return;
    }
    const ring = audio.samples;
    ring[audio.write] = (left + right) / 2;
    audio.write = (audio.write + 1) % ring.length;
  }

  function pollGamepad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    const pad = Array.from(pads).find((candidate) => candidate && candidate.mapping === 'standard');
    for (const [index, button] of Object.entries(padButtons)) {
      const pressed = Boolean(pad && pad.buttons[index] && pad.buttons[index].pressed);
      if (pressed !== Boolean(padPressed[index])) {
        padPressed[index] = pressed;
        (pressed ? nes.buttonDown : nes.buttonUp).call(nes, 1, jsnes.Controller[button]);
      }
    }
  }

  // Runs as many frames as the time since the last call owes, at 60 a
  // second whatever the display's rate, and never more than a few at once.
  function tick(now) {
    if (!running) {
      return;
    }
    owed = Math.min(owed + (last ? now - last : frameMs), 4 * frameMs);
    last = now;
    while (owed >= frameMs) {
      pollGamepad();
      try {
        nes.frame();
      } catch (error) {
        // The game has run into something the emulator cannot go on from;
        // a wrong mapper number often ends so.
        pause();
        onCrash(String(error && error.message ? error.message : error));
        return;
      }
      owed -= frameMs;
    }
    frameRequest = requestAnimationFrame(tick);
  }

  let held = new Set();  // the buttons the keys hold down

  function releaseKeys() {
    if (nes) {
      for (const button of held) {
        nes.buttonUp(1, jsnes.Controller[button]);
      }
    }
    held = new Set();
  }

  function keyHandler(down) {
    return (event) => {
      if (event.key === 'Escape' && down) {
        event.preventDefault();
        document.getElementById('preview-pause').focus();
        return;
      }
      const button = keyButtons[event.code];
      if (!button || !nes) {
        return;
      }
      event.preventDefault();
      (down ? nes.buttonDown : nes.buttonUp).call(nes, 1, jsnes.Controller[button]);
      if (down) {
        held.add(button);
      } else {
        held.delete(button);
      }
    };
  }

  // Whether the emulator can run `image` (the bytes of an iNES image): null
  // when it can, else why not, in the emulator's words.
  function refusal(image) {
    try {
      const probe = new jsnes.NES({ onFrame() {}, onAudioSample() {} });
      probe.loadROM(binaryString(forEmulator(image)));
      return null;
    } catch (error) {
      return String(error && error.message ? error.message : error);
    }
  }

  // jsnes reads a NES 2.0 header, but takes program data in 16 KiB banks
  // and character data in 4 KiB ones: a smaller size, which the exponent
  // form says exactly, would leave the rest of its bank empty. The
  // cartridge's own address lines repeat a small chip across its window, so
  // the emulator is given the data repeated to a whole bank, under a header
  // that counts whole banks. The image itself is never changed.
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

  function attach(screen) {
    if (canvas) {
      return;
    }
    canvas = screen;
    context = canvas.getContext('2d');
    pixels = context.createImageData(width, height);
    pixels32 = new Uint32Array(pixels.data.buffer);
    canvas.addEventListener('keydown', keyHandler(true));
    canvas.addEventListener('keyup', keyHandler(false));
    // A key held while the picture loses the focus would stay held in the
    // game: every button is let go.
    canvas.addEventListener('blur', releaseKeys);
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) {
        releaseKeys();
      }
    });
  }

  // Shows `image` running on `screen`, from power-on. The image is copied:
  // the emulator never touches the caller's bytes.
  function start(screen, image) {
    stop();
    attach(screen);
    nes = new jsnes.NES({ onFrame, onAudioSample, sampleRate: audio ? audio.context.sampleRate : 44100 });
    nes.loadROM(binaryString(forEmulator(image)));
    padPressed = {};
    held = new Set();
    resume();
  }

  function resume() {
    if (!nes || running) {
      return;
    }
    running = true;
    last = 0;
    owed = 0;
    frameRequest = requestAnimationFrame(tick);
  }

  function pause() {
    running = false;
    cancelAnimationFrame(frameRequest);
  }

  function stop() {
    pause();
    nes = null;
  }

  function reset() {
    if (nes) {
      nes.reloadROM();
      resume();
    }
  }

  // Sound is made on the user's request only: browsers start audio after a
  // gesture, and a page should not make noise unasked.
  function setSound(on) {
    soundOn = on;
    if (on && !audio) {
      const audioContext = new AudioContext();
      const node = audioContext.createScriptProcessor(2048, 0, 1);
      audio = { context: audioContext, node, samples: new Float32Array(16384), read: 0, write: 0 };
      node.onaudioprocess = (event) => {
        const out = event.outputBuffer.getChannelData(0);
        for (let i = 0; i < out.length; ++i) {
          if (soundOn && audio.read !== audio.write) {
            out[i] = audio.samples[audio.read];
            audio.read = (audio.read + 1) % audio.samples.length;
          } else {
            out[i] = 0;
          }
        }
      };
      node.connect(audioContext.destination);
    }
    if (audio) {
      (on ? audio.context.resume() : audio.context.suspend()).catch(() => {});
    }
  }

  // `handler` is told, with the emulator's message, when a game stops the
  // emulator.
  function whenCrashed(handler) {
    onCrash = handler;
  }

  return {
    refusal, start, stop, pause, resume, reset, setSound, whenCrashed,
    get running() { return running; },
    get frames() { return frames; },
    // The buttons the keyboard holds down, by jsnes's names.
    get held() { return [...held]; },
  };
})();
