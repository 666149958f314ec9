// The preview: the one module of the page that talks to the emulator,
// jsnes, which runs in its own worker (emulator-worker.js) so that loading
// and running an image never hold up the page's thread. This module owns
// the 256 x 240 canvas the frames are drawn on, takes keys only from that
// canvas and a standard gamepad, and plays sound only once asked to. The
// build puts the worker's source (jsnes and the worker's script) into the
// page as the text of the element #emulator-source.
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
  let emulator = null;    // the emulator's worker, started with the first image
  let run = 0;            // the image in hand: every message about it carries its number
  let loaded = false;     // whether the emulator holds that image
  let inFlight = false;   // frames asked for and not yet given
  let spare = null;       // a frame's buffer drawn, which goes back to the emulator
  let running = false;
  let frameRequest = 0;
  let last = 0;
  let owed = 0;
  let frames = 0;
  let loadTime = 0;
  let padPressed = {};
  let audio = null;  // { context, node, samples, read, write } once sound is on
  let soundOn = false;
  let onCrash = () => {};
  let waiting = null;     // { onLoaded, onRefused } of the image being loaded

  const send = (message, transfer = []) => emulator.postMessage({ ...message, run }, transfer);

  // A frame the emulator made: drawn, its sound kept for the speaker.
  function onFrame({ count, pixels: frame, samples }) {
    pixels.data.set(new Uint8ClampedArray(frame.buffer));
    context.putImageData(pixels, 0, 0);
    spare = frame;
    frames += count;
    if (audio) {
      const ring = audio.samples;
      for (const sample of samples) {
        ring[audio.write] = sample;
        audio.write = (audio.write + 1) % ring.length;
      }
    }
  }

  function onMessage(event) {
    const message = event.data;
    if (message.run !== run) {
      return;  // about an image no longer shown
    }
    switch (message.type) {
      case 'loaded': {
        loaded = true;
        loadTime = message.ms;
        const { onLoaded } = waiting;
        waiting = null;
        resume();
        onLoaded(message);
        break;
      }
      case 'refused': {
        const { onRefused } = waiting;
        waiting = null;
        onRefused(message.error);
        break;
      }
      case 'frame':
        inFlight = false;
        // Frames asked for before a pause are not shown after it.
        if (running) {
          onFrame(message);
        }
        break;
      case 'crashed':
        inFlight = false;
        pause();
        onCrash(message.error);
        break;
      default:
        break;
    }
  }

  function pollGamepad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    const pad = Array.from(pads).find((candidate) => candidate && candidate.mapping === 'standard');
    for (const [index, button] of Object.entries(padButtons)) {
      const pressed = Boolean(pad && pad.buttons[index] && pad.buttons[index].pressed);
      if (pressed !== Boolean(padPressed[index])) {
        padPressed[index] = pressed;
        send({ type: 'button', down: pressed, button });
      }
    }
  }

  // Asks for as many frames as the time since the last call owes, at 60 a
  // second whatever the display's rate, and never more than a few at once;
  // one request at a time, so a slow emulator is never asked for more.
  function tick(now) {
    if (!running) {
      return;
    }
    owed = Math.min(owed + (last ? now - last : frameMs), 4 * frameMs);
    last = now;
    const count = Math.floor(owed / frameMs);
    if (!inFlight && count > 0) {
      pollGamepad();
      inFlight = true;
      const buffer = spare;
      spare = null;
      send({ type: 'frames', count, pixels: buffer }, buffer ? [buffer.buffer] : []);
      owed -= count * frameMs;
    }
    frameRequest = requestAnimationFrame(tick);
  }

  let held = new Set();  // the buttons the keys hold down

  function releaseKeys() {
    if (loaded) {
      for (const button of held) {
        send({ type: 'button', down: false, button });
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
      if (!button || !loaded) {
        return;
      }
      event.preventDefault();
      send({ type: 'button', down, button });
      if (down) {
        held.add(button);
      } else {
        held.delete(button);
      }
    };
  }

  function attach(screen) {
    if (canvas) {
      return;
    }
    canvas = screen;
    context = canvas.getContext('2d');
    pixels = context.createImageData(width, height);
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

  // Starting a worker holds up the page's thread for tens of milliseconds in
  // Chromium, so the page starts the emulator's (prepare) once it is ready,
  // not when the first image comes.
  function prepare() {
    if (!emulator) {
      const source = document.getElementById('emulator-source').textContent;
      emulator = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      emulator.onmessage = onMessage;
    }
  }

  // Shows `image` (a Blob, which the emulator's worker reads) running on
  // `screen`, from power-on, once the emulator has loaded it: then
  // `onLoaded({board, mapper})`, the board it runs it on; or, when the
  // emulator cannot run it, `onRefused(why)` with
  // the emulator's words. The page's thread never reads the image.
  function start(screen, image, { onLoaded = () => {}, onRefused = () => {} } = {}) {
    stop();
    attach(screen);
    prepare();
    padPressed = {};
    held = new Set();
    waiting = { onLoaded, onRefused };
    send({ type: 'load', image, sampleRate: audio ? audio.context.sampleRate : 44100 });
  }

  function resume() {
    if (!loaded || running) {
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

  // Drops the image in hand; every answer about it is dropped too.
  function stop() {
    pause();
    if (emulator && (loaded || waiting)) {
      send({ type: 'stop' });
    }
    run += 1;
    loaded = false;
    waiting = null;
    inFlight = false;
    // No picture of the image dropped stays for the next one to be taken for.
    if (context) {
      pixels.data.fill(0);
      context.putImageData(pixels, 0, 0);
    }
  }

  function reset() {
    if (loaded) {
      send({ type: 'reset' });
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
    prepare, start, stop, pause, resume, reset, setSound, whenCrashed,
    get running() { return running; },
    get frames() { return frames; },
    // How long the emulator's worker took to load the image shown, in ms.
    get loadTime() { return loadTime; },
    // The buttons the keyboard holds down, by jsnes's names.
    get held() { return [...held]; },
  };
})();
