// The page's own script: the form, the worker that runs the converter, the
// result and the preview. It only moves files and text: every rule of a
// conversion, its messages included, is the converter's, reached through
// the worker; what the page writes itself is about the page (which files
// were picked, what the browser refused, what a download will be called).
// The build defines workerSource (the worker's script) and wasmGzipBase64
// (the converter's module) before this script.
(function () {
  'use strict';

  const element = (id) => document.getElementById(id);
  const form = element('form');
  const filesInput = element('files');
  const drop = element('drop');
  const setField = element('set-field');
  const setSelect = element('set');
  const setInfo = element('set-info');
  const mapNo = element('map-no');
  const board = element('board');
  const convertButton = element('convert');
  const cancelButton = element('cancel');
  const progressField = element('progress-field');
  const progressBar = element('progress');
  const result = element('result');
  const report = element('report');
  const download = element('download');
  const downloadNote = element('download-note');
  const previewNote = element('preview-note');
  const previewArea = element('preview-area');
  const previewScreen = element('preview-screen');
  const pauseButton = element('preview-pause');
  const resetButton = element('preview-reset');
  const soundButton = element('preview-sound');

  // The worker -------------------------------------------------------------

  class Cancelled extends Error {}
  class ConverterFailure extends Error {}

  const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  const wasm = Uint8Array.from(atob(wasmGzipBase64), (c) => c.charCodeAt(0));
  let worker = null;
  let ready = null;    // settles when the worker's module is ready
  let pending = null;  // { resolve, reject, onProgress } of the request in hand
  let picks = 0;       // ids of picks, for the worker's folders
  let mounted = 0;     // the pick the worker holds, 0 for none

  function startWorker() {
    worker = new Worker(workerUrl);
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'progress') {
        if (pending && pending.onProgress) {
          pending.onProgress(message);
        }
        return;
      }
      const answered = pending;
      pending = null;
      if (!answered) {
        return;
      }
      if (message.type === 'failed') {
        answered.reject(new ConverterFailure(message.error));
      } else {
        answered.resolve(message);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const answered = pending;
      pending = null;
      if (answered) {
        answered.reject(new ConverterFailure(event.message || 'the worker stopped'));
      }
    };
    mounted = 0;
    ready = send({ type: 'init', wasm: wasm.slice() });
  }

  function send(message, onProgress) {
    return new Promise((resolve, reject) => {
      pending = { resolve, reject, onProgress };
      worker.postMessage(message);
    });
  }

  // The worker does one thing at a time; whatever it is doing when the page
  // needs it for something newer is dropped with the worker itself.
  function restartWorker() {
    if (pending) {
      pending.reject(new Cancelled());
      pending = null;
    }
    worker.terminate();
    startWorker();
  }

  async function request(message, onProgress) {
    if (pending) {
      restartWorker();
    }
    await ready;
    // A new worker holds no files: it is given the picked ones again, which
    // costs nothing, as it reads none of them until a run does.
    if (mounted === 0) {
      await mount();
    }
    return send({ ...message, id: mounted }, onProgress);
  }

  // Hands the usable picked files to the worker, which reads none of them
  // now, and notes what the browser refused.
  async function mount() {
    const answer = await send({ type: 'pick', id: ++picks, files: picked.map((file) => file.file) });
    mounted = answer.id;
    for (const refused of answer.unreadable) {
      refuse(refused.name, refused.reason);
    }
  }

  // The form's state ---------------------------------------------------------

  let generation = 0;     // each action that makes earlier ones moot adds one
  let picked = [];        // { name, file }: the usable files of the last pick
  let notes = [];         // what the page says of the pick: { text, kind }
  let description = null; // the converter's description of the chosen set
  let mapNoFromList = false;
  let converting = 0;     // the generation of the conversion in hand, 0 for none
  let downloadUrl = null;

  function setBodyCount(name) {
    document.body.dataset[name] = String(Number(document.body.dataset[name] || 0) + 1);
  }

  function refuse(name, reason) {
    picked = picked.filter((file) => file.name !== name);
    notes.push({
      kind: 'fail',
      text: `The browser could not read ${name} (${reason}): a folder, or a file that changed ` +
            'or went away since it was picked. Pick the files again.',
    });
    listSets();
  }

  // The names the picked files can be converted by: each parameter file, or
  // when there is none, each name without its ending (the converter then
  // says which file it misses).
  function listSets() {
    const names = picked.map((file) => file.name);
    const prm = names.filter((name) => /\.prm$/i.test(name));
    const sets = prm.length > 0 ? prm : [...new Set(names.map((name) => name.replace(/\.[^.]*$/, '')))];
    const chosen = setSelect.value;
    setSelect.replaceChildren(...sets.map((name) => new Option(name, name)));
    if (sets.includes(chosen)) {
      setSelect.value = chosen;
    }
    setField.hidden = sets.length < 2;
  }

  function showNotes() {
    const items = notes.map((note) => {
      const item = document.createElement('li');
      item.className = note.kind;
      item.textContent = note.text;
      return item;
    });
    const lines = [];
    if (description) {
      lines.push(...describeSet(description));
    }
    const blocks = lines.map((line) => {
      const paragraph = document.createElement('p');
      paragraph.className = line.kind || '';
      paragraph.textContent = line.text;
      return paragraph;
    });
    if (items.length > 0) {
      const list = document.createElement('ul');
      list.className = 'messages';
      list.append(...items);
      blocks.push(list);
    }
    setInfo.replaceChildren(...blocks);
  }

  // What the page shows of the converter's description of a set.
  function describeSet(set) {
    const found = set.files.filter((file) => file.status === 'found').map((file) => file.name);
    const lines = [{
      text: `Set "${set.base}": ${found.length > 0 ? `found ${found.join(', ')}` : 'none of its files found'}.`,
    }];
    for (const file of set.files.filter((entry) => entry.status === 'unreadable')) {
      lines.push({ kind: 'fail', text: `${file.name} is there but cannot be read.` });
    }
    if (set.stops_at) {
      lines.push({
        kind: 'fail',
        text: set.disk && set.stops_at.endsWith('.dka')
          ? 'A disk set needs at least one of its disk files (.dka to .dkd), and none was picked.'
          : `${set.stops_at} is missing: a conversion would stop for want of it. Pick it too.`,
      });
    }
    if (set.disk) {
      lines.push({ text: 'A disk set: the list of known cartridges does not cover disks; 0 is the usual mapper number.' });
    } else if (set.known) {
      lines.push({
        kind: 'ok',
        text: `Known cartridge: ${set.known.title}, board ${set.known.board}` +
              (set.known.map_no === null ? ', with no mapper number in the list: choose one.'
                                         : `, mapper number ${set.known.map_no}.`),
      });
    } else if (set.known === false) {
      lines.push({ text: 'Not in the list of known cartridges: choose the mapper number yourself.' });
    }
    return lines;
  }

  // Convert stays enabled while it runs, so that the focus it has stays on
  // it; it only says that it is busy.
  function updateButtons() {
    convertButton.disabled = picked.length === 0 || !setSelect.value;
    convertButton.setAttribute('aria-disabled', String(converting !== 0));
    cancelButton.hidden = converting === 0;
  }

  // Something a conversion depends on changed: its result, and a conversion
  // still running, are of no use any more.
  function invalidate() {
    ++generation;
    clearResult();
    if (converting !== 0) {
      restartWorker();
      endConversion();
    }
  }

  function endConversion() {
    converting = 0;
    progressField.hidden = true;
    progressBar.value = 0;
    updateButtons();
  }

  function syncBoard() {
    board.value = [...board.options].some((option) => option.value === mapNo.value) ? mapNo.value : '';
  }

  // The result of the last conversion goes whenever anything it depended on
  // changes, so no download can be older than the form.
  function clearResult() {
    if (downloadUrl) {
      URL.revokeObjectURL(downloadUrl);
      downloadUrl = null;
    }
    download.hidden = true;
    download.removeAttribute('href');
    download.removeAttribute('download');
    downloadNote.hidden = true;
    downloadNote.textContent = '';
    result.replaceChildren();
    result.className = '';
    report.textContent = '';
    stopPreview('Convert a cartridge set to see it run here.');
  }

  function failed(error) {
    if (error instanceof Cancelled) {
      return;
    }
    restartWorker();
    result.className = 'fail';
    result.textContent = `The converter stopped unexpectedly (${error.message}). It has been ` +
                         'started again: try again.';
  }

  // Picking ------------------------------------------------------------------

  async function pick(fileList) {
    invalidate();
    const current = generation;
    description = null;
    notes = [];
    // Two picked files of one name (from two folders): the first is used.
    const seen = new Map();
    picked = [];
    for (const file of Array.from(fileList)) {
      if (seen.has(file.name)) {
        notes.push({
          kind: 'note',
          text: `Two picked files are named ${file.name}: the first (${seen.get(file.name).size} ` +
                `bytes) is used, the other (${file.size} bytes) cannot be.`,
        });
        continue;
      }
      seen.set(file.name, file);
      picked.push({ name: file.name, file });
    }
    mounted = 0;
    listSets();
    showNotes();
    updateButtons();
    try {
      if (pending) {
        restartWorker();
      }
      await ready;
      await mount();
      if (current === generation) {
        await describe(current);
      }
    } catch (error) {
      failed(error);
    } finally {
      if (current === generation) {
        showNotes();
        updateButtons();
        setBodyCount('picks');
      }
    }
  }

  async function describe(current) {
    description = null;
    const pasofile = setSelect.value;
    if (!pasofile) {
      showNotes();
      return;
    }
    const answer = await request({ type: 'describe', pasofile });
    if (current !== generation) {
      return;
    }
    for (const refused of answer.unreadable) {
      notes.push({ kind: 'fail', text: `The browser could not read ${refused.name} (${refused.reason}).` });
    }
    description = answer.set;
    const known = description.known;
    if (known && known.map_no !== null) {
      mapNo.value = String(known.map_no);
      mapNoFromList = true;
    } else if (mapNoFromList) {
      mapNo.value = '';
      mapNoFromList = false;
    }
    syncBoard();
    showNotes();
  }

  async function chooseSet() {
    invalidate();
    const current = generation;
    try {
      await describe(current);
    } catch (error) {
      failed(error);
    } finally {
      setBodyCount('described');
      updateButtons();
    }
  }

  // Converting ---------------------------------------------------------------

  const decoder = new TextDecoder();

  // The message a failed run ended with: its last line that is not the
  // fixed end of a failure, the final "not created" or a file's report line.
  function endingMessage(text) {
    const lines = text.split('\n').map((line) => line.trim());
    for (let i = lines.length - 1; i >= 0; --i) {
      const line = lines[i];
      if (line && line !== '<BR>' && !/^File : .*not created$/.test(line) &&
          !/^file : .*get_len : \d+ byte$/.test(line)) {
        return line;
      }
    }
    return 'the report says why';
  }

  // The name the file is offered under: what browsers refuse or change in a
  // download's name (folder separators and other characters that no file
  // system takes, a leading dot, a name too long) is changed here instead,
  // and the page says so.
  function savedName(name) {
    let safe = name.replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '_').replace(/^[.\s]/, '_');
    const bytes = new TextEncoder();
    if (bytes.encode(safe).length > 200) {
      const ending = safe.match(/\.[^.]{1,8}$/)?.[0] ?? '';
      let stem = safe.slice(0, safe.length - ending.length);
      while (bytes.encode(`${stem}…${ending}`).length > 200) {
        stem = stem.slice(0, -1);
      }
      safe = `${stem}…${ending}`;
    }
    return safe;
  }

  async function convert() {
    if (converting !== 0) {
      return;
    }
    if (mapNo.value.trim() === '') {
      result.className = 'fail';
      result.textContent = 'Choose a mapper number first.';
      mapNo.focus();
      return;
    }
    invalidate();
    const current = generation;
    converting = current;
    updateButtons();
    const shownAfter = setTimeout(() => { progressField.hidden = false; }, 300);
    const onProgress = (message) => {
      if (message.total > 0) {
        progressBar.value = Math.min(1, message.done / message.total);
      }
    };
    try {
      const answer = await request(
        { type: 'convert', pasofile: setSelect.value, mapNo: mapNo.value }, onProgress);
      if (current === generation) {
        show(answer);
      }
    } catch (error) {
      if (current === generation) {
        failed(error);
      }
    } finally {
      clearTimeout(shownAfter);
      if (converting === current) {
        endConversion();
      }
      if (current === generation) {
        setBodyCount('converted');
      }
    }
  }

  function show(answer) {
    report.textContent = decoder.decode(answer.report);
    const advice = decoder.decode(answer.advice).split('\n').filter((line) => line);
    const lines = [];
    for (const refused of answer.unreadable) {
      lines.push({ kind: 'fail', text: `The browser could not read ${refused.name} (${refused.reason}): pick the files again.` });
    }
    if (answer.status === 0 && answer.image) {
      const name = savedName(answer.outputName);
      downloadUrl = URL.createObjectURL(answer.blob);
      download.href = downloadUrl;
      download.download = name;
      download.textContent = `Download ${name}`;
      download.hidden = false;
      if (name !== answer.outputName) {
        downloadNote.hidden = false;
        downloadNote.textContent = `Browsers would not save the name ${answer.outputName} as it is, ` +
                                   `so the image is offered as ${name}.`;
      }
      lines.unshift({ kind: 'ok', text: `Converted: ${answer.outputName} (${answer.image.length} bytes) is ready.` });
      startPreview(answer.image, answer.outputName);
    } else {
      lines.unshift({ kind: 'fail', text: `Not converted: ${endingMessage(report.textContent)}` });
    }
    for (const line of advice) {
      lines.push({ kind: 'note', text: `Advice: ${line.replace(/^trellim: /, '')}` });
    }
    result.className = '';
    result.replaceChildren(...lines.map((line) => {
      const paragraph = document.createElement('p');
      paragraph.className = line.kind;
      paragraph.textContent = line.text;
      return paragraph;
    }));
  }

  function cancel() {
    invalidate();
    result.className = 'note';
    result.textContent = 'Cancelled: nothing was converted.';
  }

  // The preview --------------------------------------------------------------

  function stopPreview(why) {
    preview.stop();
    previewArea.hidden = true;
    previewNote.textContent = why;
    pauseButton.textContent = 'Pause';
  }

  function startPreview(image, name) {
    if (description && description.disk) {
      stopPreview('No preview for a disk set: it would need the Famicom Disk System\'s own ' +
                  'ROM, which this page does not ship. The image itself is ready.');
      return;
    }
    const refusal = preview.refusal(image);
    if (refusal) {
      stopPreview(`No preview: the emulator cannot run this image (${refusal}). The image ` +
                  'itself is as converted.');
      return;
    }
    previewArea.hidden = false;
    previewNote.textContent = `${name}, running. Click the picture or move to it with Tab to ` +
                              'play; Escape leaves it.';
    previewScreen.setAttribute('aria-label', `${name}, running in the preview`);
    fitScreen();
    preview.start(previewScreen, image.slice());
    pauseButton.textContent = 'Pause';
  }

  // The picture at a whole multiple of 256 x 240 that fits, at least 1.
  function fitScreen() {
    const room = previewArea.parentElement.clientWidth;
    const scale = Math.max(1, Math.min(3, Math.floor(room / 256)));
    previewScreen.style.width = `${256 * scale}px`;
  }

  preview.whenCrashed((message) => {
    previewNote.textContent = `The preview stopped: the game crashed the emulator (${message}). ` +
                              'A wrong mapper number often ends so.';
    pauseButton.textContent = 'Resume';
  });

  pauseButton.addEventListener('click', () => {
    if (preview.running) {
      preview.pause();
      pauseButton.textContent = 'Resume';
    } else {
      preview.resume();
      pauseButton.textContent = 'Pause';
    }
  });
  resetButton.addEventListener('click', () => {
    preview.reset();
    pauseButton.textContent = 'Pause';
  });
  soundButton.addEventListener('click', () => {
    const on = soundButton.getAttribute('aria-pressed') !== 'true';
    soundButton.setAttribute('aria-pressed', String(on));
    preview.setSound(on);
  });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && preview.running) {
      preview.pause();
      pauseButton.textContent = 'Resume';
    }
  });
  window.addEventListener('resize', fitScreen);

  // Events -------------------------------------------------------------------

  const dropsFiles = (event) => Array.from(event.dataTransfer ? event.dataTransfer.types : []).includes('Files');

  filesInput.addEventListener('change', () => pick(filesInput.files));
  drop.addEventListener('dragover', (event) => {
    // Only files can be dropped; dragged text is left to the browser.
    if (dropsFiles(event)) {
      event.preventDefault();
      drop.classList.add('over');
    }
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    drop.classList.remove('over');
    if (!dropsFiles(event) || event.dataTransfer.files.length === 0) {
      return;
    }
    event.preventDefault();
    pick(event.dataTransfer.files);
  });
  setSelect.addEventListener('change', chooseSet);
  board.addEventListener('change', () => {
    if (board.value !== '') {
      mapNo.value = board.value;
      mapNoFromList = false;
      invalidate();
    }
  });
  mapNo.addEventListener('input', () => {
    mapNoFromList = false;
    syncBoard();
    invalidate();
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });
  cancelButton.addEventListener('click', cancel);

  // The worker starts once the page has loaded. Started while the page was
  // still loading, it now and then deadlocked Firefox's content process
  // (7 of 150 opens in headless Firefox 153 on a 2-core machine; 3 of 450
  // when started after the load). The time until the page is ready stayed
  // within this machine's noise (medians of 16 opens: Chromium 519 ms
  // against 544 before, Firefox 595 against 562).
  const begin = () => {
    startWorker();
    ready.then(() => {
      document.body.dataset.ready = 'true';
      updateButtons();
    }, (error) => failed(error));
  };
  if (document.readyState === 'complete') {
    begin();
  } else {
    window.addEventListener('load', () => setTimeout(begin, 0), { once: true });
  }
})();
