// The page's client of its worker, which runs the converter. It owns the
// worker: starts it, hands it the picked files, sends it one request at a
// time and starts it again to drop what it is doing. It knows nothing of
// the form; the page tells it where the picked files are and what to do
// with one the browser refuses (connect). The build defines workerSource
// (the worker's script) and wasmGzipBase64 (the converter's module) before
// this script.
const converterWorker = (() => {
  'use strict';

  class Cancelled extends Error {}
  class ConverterFailure extends Error {}

  const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  let worker = null;
  let ready = null;            // settles when the worker's module is ready
  let requests = 0;            // numbers of requests, which answers carry back
  let starting = 0;            // the number of the request that starts the worker
  const waiting = new Map();   // request number -> { resolve, reject, onProgress }
  let picks = 0;               // ids of picks, for the worker's folders
  let mounted = 0;             // the pick the worker holds, 0 for none
  let page = { files: () => [], refused: () => {} };
  // The CRC-32 of each picked file as a worker first read it whole: a file
  // that changes after that must be refused by every later worker too, not
  // read afresh by one started after a restart.
  let prints = new WeakMap();
  let mountedFiles = [];       // the files the worker holds, in the order it was given them
  let fresh = false;           // the next mount is a new pick's, not a new worker's

  // Ends every request in hand with `error`.
  function abandon(error) {
    const abandoned = [...waiting.values()];
    waiting.clear();
    for (const entry of abandoned) {
      entry.reject(error);
    }
  }

  function start() {
    worker = new Worker(workerUrl);
    worker.onmessage = (event) => {
      const message = event.data;
      const entry = waiting.get(message.request);
      if (!entry) {
        return;  // an answer to a request given up, or of a worker ended
      }
      if (message.type === 'progress') {
        if (entry.onProgress) {
          entry.onProgress(message);
        }
        return;
      }
      waiting.delete(message.request);
      for (const [index, print] of message.prints || []) {
        if (mountedFiles[index]) {
          prints.set(mountedFiles[index], print);
        }
      }
      if (message.type === 'failed') {
        entry.reject(new ConverterFailure(message.error));
      } else {
        entry.resolve(message);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      abandon(new ConverterFailure(event.message || 'the worker stopped'));
    };
    mounted = 0;
    // The module goes to the worker as the page holds it, in base64: the
    // worker decodes it, off the page's thread. A start that a restart
    // drops ends as cancelled whether or not anyone waits on it.
    starting = requests + 1;
    ready = send({ type: 'init', wasm: wasmGzipBase64 });
    ready.catch(() => {});
    return ready;
  }

  function send(message, onProgress) {
    const request = ++requests;
    return new Promise((resolve, reject) => {
      waiting.set(request, { resolve, reject, onProgress });
      worker.postMessage({ ...message, request });
    });
  }

  // The worker does one thing at a time; whatever it is doing when the page
  // needs it for something newer is dropped with the worker itself, and
  // every request in hand, its start included, ends as cancelled.
  function restart() {
    abandon(new Cancelled());
    worker.terminate();
    start();
  }

  // Busy with a request of the page's: a worker that is only starting is
  // not, and need not be started again.
  const busy = () => [...waiting.keys()].some((request) => request !== starting);

  // Waits until the worker in place is ready, also when it was replaced
  // meanwhile.
  async function whenReady() {
    let awaited;
    do {
      awaited = ready;
      await awaited;
    } while (awaited !== ready);
  }

  // Hands the usable picked files to the worker, which reads none of them
  // now, and tells the page what the browser refused.
  async function mount() {
    const files = page.files().map((entry) => ({ ...entry, print: prints.has(entry.file) ? prints.get(entry.file) : null }));
    mountedFiles = files.map((entry) => entry.file);
    // A new worker takes the pick as it was: a file the browser refuses now
    // is one that changed, which the run that reads it names; the list of
    // sets stays as the pick made it.
    const again = !fresh;
    fresh = false;
    const answer = await send({ type: 'pick', id: ++picks, files, again });
    mounted = answer.id;
    for (const refused of answer.unreadable) {
      page.refused(refused.folder, refused.name, refused.reason);
    }
  }

  return {
    Cancelled,
    ConverterFailure,
    start,
    restart,
    // `files()` gives the usable picked files, each as { folder, file }: the
    // number of its folder among the pick's and its File object;
    // `refused(folder, name, reason)` is told of each one the browser will
    // not read.
    connect(files, refused) {
      page = { files, refused };
    },
    // A new pick: the worker is given its files, after dropping whatever it
    // was doing.
    async pick() {
      mounted = 0;
      prints = new WeakMap();
      fresh = true;
      if (busy()) {
        restart();
      }
      await whenReady();
      await mount();
    },
    // Sends a request about the picked files. A new worker holds no files:
    // it is given the picked ones again, which costs nothing, as it reads
    // none of them until a run does.
    async request(message, onProgress) {
      if (busy()) {
        restart();
      }
      await whenReady();
      if (mounted === 0) {
        await mount();
      }
      return send({ ...message, id: mounted }, onProgress);
    },
  };
})();
