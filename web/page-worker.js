// The page's client of its worker, which runs the converter. It owns the
// worker: starts it, hands it the picked files, sends it one request at a
// time and starts it again to drop what it is doing. It knows nothing of
// the form; the page tells it where the picked files are and what to do
// with one the browser refuses (connect). The build puts it in the page's
// head, after the worker's script (an element of a type no browser runs,
// #worker-source): the worker starts as soon as the page has read them,
// and is given the converter's module (giveModule) by the script after the
// module, so that it starts while the page reads the rest of itself.
const converterWorker = (() => {
  'use strict';

  class Cancelled extends Error {}
  class ConverterFailure extends Error {}

  const workerUrl = URL.createObjectURL(new Blob([document.getElementById('worker-source').textContent],
                                                 { type: 'text/javascript' }));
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

  // When the last start was asked for and what its steps took, in
  // milliseconds since the epoch (the worker's own marks among them), for
  // the start-up benchmark.
  let startup = null;

  // The converter's module, gzipped and in base64, once the page has read it.
  let giveModule;
  const moduleGiven = new Promise((resolve) => {
    giveModule = resolve;
  });

  function start() {
    startup = { started: performance.timeOrigin + performance.now() };
    const started = new Worker(workerUrl);
    worker = started;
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
      if (message.type === 'ready') {
        startup = { ...startup, ...message.startup, answered: performance.timeOrigin + performance.now() };
      }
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
    // The module goes to the worker as the page holds it, in base64, once
    // the page has read it: the worker decodes it, off the page's thread. A
    // start that a restart drops ends as cancelled whether or not anyone
    // waits on it.
    const request = ++requests;
    starting = request;
    ready = new Promise((resolve, reject) => {
      waiting.set(request, { resolve, reject });
    });
    ready.catch(() => {});
    moduleGiven.then((wasm) => {
      if (worker === started) {
        startup.given = performance.timeOrigin + performance.now();
        started.postMessage({ type: 'init', wasm, request });
      }
    });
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

  // The first worker starts now, while the page is still being read.
  start();

  return {
    Cancelled,
    ConverterFailure,
    startup: () => startup,
    giveModule,
    // Settles when the worker in place is ready, also when it was replaced
    // meanwhile.
    whenReady,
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
